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
// Inline, as are the number fields below: both are made once per position,
// and a call would cost a fifth of a line's work.
inline std::size_t composeVertexLine(float x, float y, float z, char *out) {
    std::memcpy(out, "\t\tVertex", 8);
    char *end = appendTabbedFloatsFixed4(x, y, z, out + 8);
    std::memcpy(end, "\r\n", 2);
    return static_cast<std::size_t>(end + 2 - out);
}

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
inline VertexNumberField nextVertexNumberField(const VertexNumberField &field) {
    VertexNumberField next = field;
    std::size_t digit = next.length - 1u;
    while (next.text[digit] == '9') next.text[digit--] = '0';
    if (digit == 0) {
        // All nines: a one in front of as many zeros plus one.
        next.text[1] = '1';
        next.text[next.length++] = '0';
    } else {
        ++next.text[digit];
    }
    return next;
}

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
