// A picture of what a written model file holds: the file is read back through
// the model-file reader and the triangles of the layers its clump instances
// are drawn, headless, by Mesa's OpenGL ES with the software rasteriser, then
// saved as a PNG. A layer the clump does not instance, or that the file lacks,
// is not drawn, just as a world's viewer would not show it.
//
// The picture: a three-quarter view from above, orthographic, fitting the
// drawn positions with a margin; depth-tested; one directional light plus
// ambient on flat faces, both sides lit; each layer in its own colour from a
// palette of eight; a caption in the bottom left corner with the file's name
// and counts. A file with no triangles to draw gives a picture with the
// caption and the words "no geometry".
//
// Each call makes its own OpenGL ES context on an EGL display that is kept
// for the process; calls must not overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reader/rwx_reader.h"

namespace quarnel::preview {

struct PreviewOptions {
    int width = 800;
    int height = 600;
};

// The sides a preview may have: the upper bound keeps the renderer within a
// few hundred megabytes; below the lower one the caption has no room.
inline constexpr int kMinimumSide = 64;
inline constexpr int kMaximumSide = 4096;

enum class PreviewError {
    none,
    rendererUnavailable,  // no EGL display, no OpenGL ES 3 context, no caption font
    cannotReadModel,      // the model file is missing, unreadable or not a model file
    cannotWritePicture,   // the PNG could not be written; what was at its path is untouched
    badSize,              // a side outside kMinimumSide to kMaximumSide
};

struct PreviewResult {
    PreviewError error = PreviewError::none;
    std::string message;  // for a person, naming the file and the reason
    // What the picture shows (also on success only).
    std::size_t layers = 0;     // instanced layers found in the file
    std::size_t triangles = 0;  // their triangles, each pair of windings once
    std::size_t positions = 0;  // distinct positions those triangles use

    bool ok() const { return error == PreviewError::none; }
};

PreviewResult renderPreview(const std::string &modelPath, const std::string &picturePath,
                            const PreviewOptions &options = {});

// For a caller that already holds the parsed file; `fileName` is what the
// caption names.
PreviewResult renderPreview(const reader::Model &model, std::string_view fileName,
                            const std::string &picturePath, const PreviewOptions &options = {});

// "WxH" (either case of x), each side from kMinimumSide to kMaximumSide.
// Returns nothing, with the reason in *error, for any other text.
std::optional<PreviewOptions> parseSize(std::string_view text, std::string *error);

// The picture's fixed look, public so that tests can check pixels against it.
using Rgb = std::array<std::uint8_t, 3>;
inline constexpr Rgb kBackground = {236, 238, 241};
inline constexpr Rgb kCaptionInk = {44, 48, 56};
// Layer n is drawn in kLayerColours[n]; lighting scales all three channels
// alike, so a lit pixel keeps its layer colour's proportions.
inline constexpr std::array<Rgb, 8> kLayerColours = {{
    {78, 121, 167},   // blue
    {242, 142, 43},   // orange
    {89, 161, 79},    // green
    {225, 87, 89},    // red
    {176, 122, 161},  // purple
    {237, 201, 72},   // yellow
    {118, 183, 178},  // teal
    {156, 117, 95},   // brown
}};

// The camera looks at the model from this direction (a unit vector from the
// model towards the eye, Y up): 45 degrees round from +Z towards +X and 30
// degrees above the horizon.
inline constexpr std::array<double, 3> kTowardsEye = {0.6123724356957945, 0.5, 0.6123724356957945};
// Of the picture's width and of the model area's height, the share left free
// on each side of the model.
inline constexpr double kMarginShare = 0.05;

// The caption's height in pixels at a picture height; the model is fitted
// into the area above it.
int captionBandHeight(int pictureHeight);

}  // namespace quarnel::preview
