// Small model files for the preview tests: exported through the real module,
// or written by hand where the module never writes such a file (a layer
// left out of the clump, a clump naming a layer the file lacks).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/scenarios/scenarios.h"

namespace quarnel::preview_testing {

using Point = std::array<double, 3>;

// A closed box from `low` to `high`, as one patch.
scenarios::Patch box(const Point &low, const Point &high);
// The box's eight corners.
std::vector<Point> boxCorners(const Point &low, const Point &high);

// Exports layers 0, 1, ... of patches to `path` through the built quarnel.so;
// false if the module reported anything but success.
bool exportModel(const std::string &path, const std::vector<std::vector<scenarios::Patch>> &layers);

struct Block {
    int layer;
    std::vector<Point> vertices;
    std::vector<std::array<int, 3>> triangles;  // vertex numbers from 1
    bool reversedFirst = false;                 // each pair starts with the reversed winding
};

// A model file's text: the blocks, then a clump instancing layers 0 to
// instancedLayers - 1 (none at all: no clump, the file ends early).
std::string modelText(const std::vector<Block> &blocks, int instancedLayers);

}  // namespace quarnel::preview_testing
