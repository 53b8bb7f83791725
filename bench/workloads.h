// The inputs every benchmark and the instruction-count driver share, built
// deterministically so that two runs measure the same work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/stores.h"
#include "quarnel.h"

namespace quarnel::bench {

// A corner as the module stores it: three floats.
using Position = geometry::Corner;

// 6666 triangles: the corner store's capacity for one layer.
inline constexpr int kCapacityTriangles = QUARNEL_MAX_LAYER_TRIANGLES;
inline constexpr int kLayerCount = QUARNEL_LAYER_COUNT;

// Corners of one weld workload, in the order they are welded.
using Corners = std::vector<Position>;

// 19998 corners, every one at its own position.
Corners distinctCorners();
// A tessellated height field of 6666 triangles: an inner position is shared
// by six corners.
Corners surfaceCorners();
// Eight layers of 6666 triangles drawing from one pool of 19999 positions;
// the first layer meets 19998 of them, every later layer all of them.
Corners pooledLayerCorners();

// Welds `corners` with the module's weld, one layer of at most 19998 corners
// at a time, into `numbers` (room for one layer). False when a corner found
// the table full.
bool weldInLayers(const Corners &corners, std::vector<std::int32_t> &numbers);

// A layer as the host hands it over: patches of separate corners.
struct LayerPatches {
    std::vector<std::vector<float>> vertices;
    std::vector<std::vector<std::int32_t>> triangles;
    std::vector<PatchRecord> records;
};

// An export of `layers` layers of `triangles` triangles each, all drawing
// from one pool of 3 x triangles + 1 positions: the first layer meets all
// but one of them and every later layer all of them, so each block re-lists
// the whole pool. At 6666 triangles and 8 layers it is the worst case the
// stores allow: 19999 positions re-listed by eight blocks, about 9 MB.
struct ExportModel {
    std::vector<LayerPatches> layers;
};
ExportModel pooledExportModel(int triangles, int layers);

// Coordinates as they reach the formatter: floats widened to double.
// Model scale, |v| < 1000.
std::vector<double> modelScaleValues(std::size_t count);
// Magnitudes spread evenly over 1e-6 to 1e9, either sign.
std::vector<double> wideRangeValues(std::size_t count);

}  // namespace quarnel::bench
