// The per-layer pass machine and the collection of patch triangles.
//
// Each layer takes three passes: the first collects the patches' triangle
// corners and, when it ends, writes the layer's vertices and triangles; the
// second does nothing; the third ends by closing the layer's block. The pass
// counter and the last layer begun carry over from one export to the next.
// The machine alone marks an export incomplete, from what collection and the
// weld report.
#pragma once

#include <cstdint>

namespace quarnel::geometry {

enum class PassEnd { kAnotherPass, kLayerFinished };

// Empties the stores and forgets the previous export's vertex text and
// incompleteness; every export starts with it.
void beginExportGeometry();

void beginLayer(std::int32_t layer);

// True while patches are collected: in a layer's first pass. Outside it a
// patch is not read at all.
bool collectsPatches();

// Collects a patch's triangles: `triangleCount` x 3 vertex indices into
// `vertices`, x, y, z per vertex. Nothing is read when triangleCount <= 0.
// Precondition: collectsPatches().
void collectTriangles(std::int32_t triangleCount, const float *vertices, const std::int32_t *triangles);

PassEnd endLayer();

// The most recently begun layer numbered 0 to 7 (0 at load).
std::int32_t lastLayer();

// True when the export left out something the host delivered: a triangle
// beyond a store's capacity, with a coordinate that is not finite, or of a
// layer numbered outside 0 to 7.
bool exportIncomplete();

}  // namespace quarnel::geometry
