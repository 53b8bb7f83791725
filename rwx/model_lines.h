// Composing the lines of a prototype block's body: vertex lines and the
// pairs of triangle lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rwx/number_format.h"

namespace quarnel::rwx {

// "\t\tVertex\t" x "\t" y "\t" z "\r\n" for a position of floats.
inline constexpr std::size_t kMaxVertexLineLength = 8 + 3 * (1 + kFixedFormatMaxFloatLength) + 2;

// Writes a vertex line; `out` has room for kMaxVertexLineLength bytes.
std::size_t composeVertexLine(float x, float y, float z, char *out);

// A vertex number as it stands in a triangle line: a tab and the digits,
// kept ready so that a triangle line is only copied together.
struct VertexNumberField {
    char text[8];
    std::uint8_t length;
};

// Precondition: 1 <= number <= 999999.
VertexNumberField makeVertexNumberField(std::int32_t number);

// The field of the number after `field`'s, counted up in its text.
// Precondition: field's number < 999999.
VertexNumberField nextVertexNumberField(const VertexNumberField &field);

// Both lines of a triangle: a, b, c and then c, b, a. Writes at most
// kMaxTrianglePairLength bytes but may touch kTrianglePairRoom; returns the
// end of the text. Inline: it is composed once per triangle.
inline constexpr std::size_t kMaxTrianglePairLength = 2 * (10 + 3 * 7 + 2);
inline constexpr std::size_t kTrianglePairRoom = kMaxTrianglePairLength + 8;

inline char *appendVertexNumberField(const VertexNumberField &field, char *out) {
    std::memcpy(out, field.text, sizeof field.text);
    return out + field.length;
}

inline char *composeTriangleLine(const VertexNumberField &first, const VertexNumberField &second,
                                 const VertexNumberField &third, char *out) {
    std::memcpy(out, "\t\tTriangle", 10);
    out = appendVertexNumberField(first, out + 10);
    out = appendVertexNumberField(second, out);
    out = appendVertexNumberField(third, out);
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

inline char *composeTrianglePair(const VertexNumberField &a, const VertexNumberField &b,
                                 const VertexNumberField &c, char *out) {
    return composeTriangleLine(c, b, a, composeTriangleLine(a, b, c, out));
}

}  // namespace quarnel::rwx
