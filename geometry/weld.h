// Welding: finding a position among the export's distinct positions, and
// adding it when it is new.
//
// Two positions are equal when their x, y and z are equal as doubles, so
// plus and minus zero are equal; there is no tolerance. The search goes
// through a hash index beside the WeldedVertexTable, in time independent of
// the table's size, and gives the same slots as a scan of the table in slot
// order would: a position is added once, in the first empty slot.
#pragma once

#include <cstdint>

#include "geometry/stores.h"

namespace quarnel::geometry {

inline constexpr std::int32_t kNotFound = -1;

// Empties the hash index; part of every export's reset.
void resetWeldIndex();

// The slot of the table that holds `position`, or kNotFound; *bucket
// receives the place in the hash index where the slot's number stands, or
// would stand once the position is added.
std::int32_t FindWeldedVertex(const Position &position, std::uint32_t *bucket);

// The slot that holds `position`, adding it to the table when it is new.
// kNotFound when it is new and the table already holds kMaxWeldedPositions.
// Precondition: the coordinates are not NaN.
std::int32_t weldPosition(const Position &position);

}  // namespace quarnel::geometry
