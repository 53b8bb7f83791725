// The per-layer pass machine and the collection of patch triangles.
//
// Each layer takes three passes: the first collects the patches' triangle
// corners and, when it ends, writes the layer's vertices and triangles; the
// second does nothing; the third ends by closing the layer's block. The pass
// counter and the last layer begun carry over from one export to the next.
#pragma once

#include <cstdint>

#include "quarnel.h"

namespace quarnel::geometry {

// The state of an export kept beside the stores: it starts every export.
void beginExportGeometry();

void beginLayer(std::int32_t layer);
void exportPatch(const PatchRecord *patch);
// 0: another pass; 1: the layer is finished.
std::int32_t endLayer();

// The most recently begun layer numbered 0 to 7 (0 at load).
std::int32_t lastLayer();

// True when the export left out something the host delivered: a triangle
// beyond a store's capacity, with a coordinate that is not finite, or of a
// layer numbered outside 0 to 7.
bool exportIncomplete();
void markExportIncomplete();

}  // namespace quarnel::geometry
