// Welding: finding a position among the export's distinct positions, and
// adding it when it is new.
//
// Two positions are equal when their x, y and z are equal as numbers, so
// plus and minus zero are equal; there is no tolerance. The table holds a
// zero coordinate as plus zero, which writes the same text as minus zero. The search goes
// through a hash index beside the WeldedVertexTable, in time independent of
// the table's size, and gives the same slots as a scan of the table in slot
// order would: a position is added once, in the slot after the last one
// occupied.
#pragma once

#include <cstdint>

#include "geometry/stores.h"

namespace quarnel::geometry {

// Empties the table and its index, as every export begins. Only the index
// entries of the positions the table holds are cleared, so the cost follows
// the previous export's size.
void emptyWeldedTable();

// Gives each of `count` corners its vertex number (table slot + 1) in
// `numbers`, adding the positions that are new, or 0 when its position is
// new and the table already holds kMaxWeldedPositions. Returns true when
// every corner got a number.
// Precondition: no coordinate is NaN.
bool weldCorners(const Corner *corners, std::int32_t count, std::int32_t *numbers);

}  // namespace quarnel::geometry
