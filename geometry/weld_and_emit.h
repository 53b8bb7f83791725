// Turning the current layer's corners into the body of its prototype block.
#pragma once

namespace quarnel::geometry {

// Welds the layer's corners into the export's table of distinct positions,
// then writes a vertex line for every position in the table and, for every
// triangle whose corners have three different vertex numbers, its two
// triangle lines (a, b, c, then c, b, a). A corner at a new position that
// finds the table full gets no vertex number, and its triangle is not
// written. Returns false when that happened to any corner.
bool weldAndEmitLayer();

}  // namespace quarnel::geometry
