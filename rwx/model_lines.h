// Composing the lines of a prototype block's body: vertex lines and the
// pairs of triangle lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rwx/number_format.h"

namespace quarnel::rwx {

// "\t\tVertex\t" x "\t" y "\t" z "\r\n" for a position widened from floats.
inline constexpr std::size_t kMaxVertexLineLength = 8 + 3 * (1 + kFixedFormatMaxFloatLength) + 2;
// The same for any double.
inline constexpr std::size_t kMaxAnyVertexLineLength = 8 + 3 * (1 + kFixedFormatMaxLength) + 2;

// Writes a vertex line; `out` has room for kMaxAnyVertexLineLength bytes.
std::size_t composeVertexLine(double x, double y, double z, char *out);

// A vertex number as it stands in a triangle line: a tab and the digits,
// kept ready so that a triangle line is only copied together.
struct VertexNumberField {
    char text[8];
    std::uint8_t length;
};

// Precondition: 1 <= number <= 999999.
VertexNumberField makeVertexNumberField(std::int32_t number);

// Both lines of a triangle: a, b, c and then c, b, a. Writes at most
// kMaxTrianglePairLength bytes but may touch kTrianglePairRoom; returns the
// end of the text.
inline constexpr std::size_t kMaxTrianglePairLength = 2 * (10 + 3 * 7 + 2);
inline constexpr std::size_t kTrianglePairRoom = kMaxTrianglePairLength + 8;
char *composeTrianglePair(const VertexNumberField &a, const VertexNumberField &b, const VertexNumberField &c,
                          char *out);

}  // namespace quarnel::rwx
