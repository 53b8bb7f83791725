// The module's three stores, with their capacities. They are static, fixed
// in size, and emptied at the start of every export.
#pragma once

#include <cstdint>

namespace quarnel::geometry {

struct Position {
    double x, y, z;
};

inline constexpr std::int32_t kStoreSlots = 20000;
// A layer takes whole triangles only: 3 x 6666 = 19998 corners fit.
inline constexpr std::int32_t kMaxLayerTriangles = kStoreSlots / 3;
inline constexpr std::int32_t kMaxLayerCorners = 3 * kMaxLayerTriangles;
// The table's end is its first empty slot, so one slot always stays empty.
inline constexpr std::int32_t kMaxWeldedPositions = kStoreSlots - 1;
// Marks an empty slot in its x. No float widens to it (the nearest float is
// -999.9990234375), so no collected corner reads as empty.
inline constexpr double kEmptySlotMarker = -999.999;

// The corners of the current layer's first pass, three per triangle, in the
// order the host delivered them; cornerCount of them are occupied.
extern Position cornerList[kStoreSlots];
extern std::int32_t cornerCount;

// The distinct positions of the current export in first-met order; slot j is
// vertex number j + 1. weldedCount of them are occupied.
extern Position weldedVertexTable[kStoreSlots];
extern std::int32_t weldedCount;

// The vertex number of each corner of the current layer (0 for a corner that
// found the table full), ended by -1.
extern std::int32_t indexList[kStoreSlots];

void emptyCornerList();

// Empties all three stores, as every export begins.
void resetStores();

}  // namespace quarnel::geometry
