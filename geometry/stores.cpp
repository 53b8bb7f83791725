/*
 * Defines the stores declared in stores.h; both counts start at zero, so every store begins empty.
 */
#include "geometry/stores.h"

namespace quarnel::geometry {

Corner cornerList[kMaxLayerCorners];
std::int32_t cornerCount = 0;
Corner weldedVertexTable[kMaxWeldedPositions];
std::int32_t weldedCount = 0;
std::int32_t indexList[kMaxLayerCorners];

}  // namespace quarnel::geometry
