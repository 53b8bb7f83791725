// The module's three stores, with their capacities. They are static and fixed
// in size. A store's count says how many of its slots are occupied, and no
// slot is read beyond it: emptying a store sets its count to zero, and
// nothing else, so that a small export costs no more than its own corners.
#pragma once

#include <cstdint>

// The stores are the module's own: hidden, so that the Linux module reaches
// them directly rather than through its global offset table.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(hidden)
#endif

namespace quarnel::geometry {

// A corner as the host delivers it. Positions stay floats: a weld compares
// them, and the file writes them, exactly as they came.
struct Corner {
    float x, y, z;
};

inline constexpr std::int32_t kLayerCount = 8;
// A layer takes whole triangles only: 3 x 6666 = 19998 corners.
inline constexpr std::int32_t kMaxLayerTriangles = 6666;
inline constexpr std::int32_t kMaxLayerCorners = 3 * kMaxLayerTriangles;
inline constexpr std::int32_t kMaxWeldedPositions = 19999;

// The corners of the current layer's first pass, three per triangle, in the
// order the host delivered them; cornerCount of them are occupied.
extern Corner cornerList[kMaxLayerCorners];
extern std::int32_t cornerCount;

// The distinct positions of the current export in first-met order; slot j is
// vertex number j + 1. weldedCount of them are occupied.
extern Corner weldedVertexTable[kMaxWeldedPositions];
extern std::int32_t weldedCount;

// The vertex number of each of the cornerCount corners of the current layer,
// 0 for a corner that found the table full.
extern std::int32_t indexList[kMaxLayerCorners];

}  // namespace quarnel::geometry

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
