// What the picture draws, taken from a parsed model file: the instanced
// layers' triangles as separate corners with flat normals, and where the
// camera sees them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "reader/rwx_reader.h"

namespace quarnel::preview {

using Vector = std::array<double, 3>;

// The camera's axes in model space: right and up across the picture, and
// towards the eye.
struct ViewAxes {
    Vector right, up, towardsEye;
};
const ViewAxes &viewAxes();

struct LayerRange {
    int layer;
    std::size_t firstCorner;
    std::size_t cornerCount;
};

struct Scene {
    // Per corner: x, y, z relative to `centre`, then the face's unit normal.
    std::vector<float> corners;
    std::vector<LayerRange> layers;
    Vector centre{};
    // The corners' extent along the view axes, relative to `centre`.
    Vector viewMin{}, viewMax{};
    // The triangles' areas as the camera sees them, added up, in square
    // units: how much the rasteriser has to fill.
    double viewArea = 0;
    std::size_t layerCount = 0;  // instanced layers the file has, drawn or empty
    std::size_t triangles = 0;
    std::size_t positions = 0;

    bool empty() const { return corners.empty(); }
};

inline constexpr std::size_t kFloatsPerCorner = 6;

Scene buildScene(const reader::Model &model);

}  // namespace quarnel::preview
