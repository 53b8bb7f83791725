// A PNG decoded by libpng for the tests, and what they look for in it:
// written without the preview's own code, apart from its public constants.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview.h"

namespace quarnel::preview_testing {

using preview::Rgb;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows from the top, R G B

    Rgb at(int x, int y) const;
    bool isBackground(int x, int y) const { return at(x, y) == preview::kBackground; }
};

std::optional<Picture> decodePng(const std::string &path);

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
    void add(int x, int y);
};

// The part of the picture above the caption band, where the model is drawn.
int modelAreaHeight(const Picture &picture);

// The smallest box holding every pixel that is not background, within
// rows [top, bottom).
Box inkBox(const Picture &picture, int top, int bottom);

// The palette entry a pixel is a shade of (lighting scales the channels
// alike), or -1.
int layerOfShade(const Rgb &pixel);

// Exact colours of the model area other than the background, with their
// pixel counts.
std::map<Rgb, int> modelColours(const Picture &picture);

// Pixels close to the caption ink (dark, grey) within rows [top, bottom).
int inkPixels(const Picture &picture, int top, int bottom);

// Where the camera puts a model-space position, in pixels from the top left,
// for a model whose view-space extent is `lowView` to `highView` (right, up).
struct ViewPoint {
    double right, up;
};
ViewPoint viewOf(const std::array<double, 3> &position);
std::array<double, 2> expectedPixel(const Picture &picture, const ViewPoint &point, const ViewPoint &lowView,
                                    const ViewPoint &highView);

}  // namespace quarnel::preview_testing
