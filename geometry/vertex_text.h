// The text of the welded vertices, kept ready for the rest of the export.
// Every prototype block lists all positions met so far in the export, and a
// position's text never changes, so each position is converted once: its
// vertex line is appended to one run of text that a block writes whole, and
// its vertex number is kept as the field a triangle line copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rwx/model_lines.h"

namespace quarnel::geometry {

// Forgets the text of the previous export.
void resetVertexText();

// Converts the positions the table gained since the last call.
void updateVertexText();

// The vertex lines of every position in the table, in slot order.
const char *vertexLines();
std::size_t vertexLinesLength();

// The triangle-line field of each vertex number: entry j is that of vertex
// number j, for 1 <= j <= the table's count after the last update.
const rwx::VertexNumberField *vertexNumberFields();

}  // namespace quarnel::geometry
