/*
 * Decodes a PNG into packed RGB rows with libpng and measures what the tests look for: pixels that
 * differ from the preview's background, which palette entry a lit colour is a shade of, pixels
 * near the caption ink, and where the camera should put a point. viewOf projects positions onto
 * the view's right and up axes, and expectedPixel maps them to pixels, using the lowest and
 * highest projections for scale and centring.
 */
#include "tests/preview/picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quarnel::preview_testing {

Rgb Picture::at(int x, int y) const {
    // Rows are packed with three bytes per pixel. For width 800, pixel (2, 1) starts at byte (1 *
    // 800 + 2) * 3 = 2406. The sizes are widened before multiplying so the offset is computed in
    // size_t.
    const std::uint8_t *p =
        pixels.data() +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {p[0], p[1], p[2]};
}

std::optional<Picture> decodePng(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // This is set after the header read, which fills format with the file's own, and before
    // PNG_IMAGE_SIZE, which sizes the buffer from it. libpng then converts grey, palette or alpha
    // input to the three bytes per pixel that at() expects.
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed back to back.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

void Box::add(int x, int y) {
    // A fresh box has right below left, so the first point sets both ends instead of being widened
    // towards the default corner at 0.
    if (empty()) {
        left = right = x;
        top = bottom = y;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

int modelAreaHeight(const Picture &picture) {
    return picture.height - preview::captionBandHeight(picture.height);
}

Box inkBox(const Picture &picture, int top, int bottom) {
    Box box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!picture.isBackground(x, y)) box.add(x, y);
    return box;
}

int layerOfShade(const Rgb &pixel) {
    for (std::size_t layer = 0; layer < preview::kLayerColours.size(); ++layer) {
        const Rgb &colour = preview::kLayerColours[layer];
        double along = 0, length = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            along += pixel[c] * double(colour[c]);
            length += double(colour[c]) * colour[c];
        }
        // This is the pixel's projection onto the palette colour, as a fraction of it. For colour
        // (200, 100, 0) and pixel (100, 50, 0), along is 25000, length is 50000 and scale is 0.5.
        // The pixel then matches, since 0.5 > 0.2 and every channel equals scale times the colour.
        const double scale = along / length;
        bool matches = scale > 0.2;
        for (std::size_t c = 0; c < 3; ++c)
            matches = matches && std::abs(pixel[c] - scale * colour[c]) <= 2.5;
        if (matches) return static_cast<int>(layer);
    }
    return -1;
}

std::map<Rgb, int> modelColours(const Picture &picture) {
    std::map<Rgb, int> colours;
    for (int y = 0; y < modelAreaHeight(picture); ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!picture.isBackground(x, y)) ++colours[picture.at(x, y)];
    return colours;
}

int inkPixels(const Picture &picture, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb p = picture.at(x, y);
            bool close = true;
            for (std::size_t c = 0; c < 3; ++c)
                close = close && std::abs(p[c] - preview::kCaptionInk[c]) <= 24;
            // Adds 1 for each pixel within 24 of the ink on every channel, whether or not it is
            // background.
            count += close;
        }
    return count;
}

ViewPoint viewOf(const std::array<double, 3> &p) {
    // Right is level and square to the eye's direction; up completes the frame.
    const auto &e = preview::kTowardsEye;
    const double eyeLength = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const std::array<double, 3> eye = {e[0] / eyeLength, e[1] / eyeLength, e[2] / eyeLength};
    const double level = std::sqrt(eye[0] * eye[0] + eye[2] * eye[2]);
    // Right has no vertical part, and its dot product with eye is zero. For an eye direction of
    // (1, 0, 1), level is 1 and right is (0.707, 0, -0.707), so a point at -X gets a negative
    // right.
    const std::array<double, 3> right = {eye[2] / level, 0, -eye[0] / level};
    // Up is eye crossed with right, which is (0, 1, 0) in the example above.
    const std::array<double, 3> up = {eye[1] * right[2] - eye[2] * right[1],
                                      eye[2] * right[0] - eye[0] * right[2],
                                      eye[0] * right[1] - eye[1] * right[0]};
    return {p[0] * right[0] + p[1] * right[1] + p[2] * right[2], p[0] * up[0] + p[1] * up[1] + p[2] * up[2]};
}

std::array<double, 2> expectedPixel(const Picture &picture, const ViewPoint &point, const ViewPoint &low,
                                    const ViewPoint &high) {
    const double areaHeight = modelAreaHeight(picture);
    const double margin = preview::kMarginShare;
    // The tighter axis sets the pixels per unit, so the whole extent fits inside both margins. The
    // extent's centre maps to the middle of the width and of the model area. Up is subtracted
    // because rows count downward.
    const double scale = std::min(picture.width * (1 - 2 * margin) / (high.right - low.right),
                                  areaHeight * (1 - 2 * margin) / (high.up - low.up));
    return {picture.width / 2.0 + (point.right - (low.right + high.right) / 2) * scale,
            areaHeight / 2.0 - (point.up - (low.up + high.up) / 2) * scale};
}

}  // namespace quarnel::preview_testing
