#include "rwx/model_lines.h"

#include <cstring>

namespace quarnel::rwx {
namespace {

char *appendField(const VertexNumberField &field, char *out) {
    std::memcpy(out, field.text, sizeof field.text);
    return out + field.length;
}

char *composeTriangleLine(const VertexNumberField &first, const VertexNumberField &second,
                          const VertexNumberField &third, char *out) {
    std::memcpy(out, "\t\tTriangle", 10);
    out = appendField(first, out + 10);
    out = appendField(second, out);
    out = appendField(third, out);
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

}  // namespace

std::size_t composeVertexLine(double x, double y, double z, char *out) {
    std::memcpy(out, "\t\tVertex\t", 9);
    std::size_t length = 9;
    length += formatFixed4(x, out + length);
    out[length++] = '\t';
    length += formatFixed4(y, out + length);
    out[length++] = '\t';
    length += formatFixed4(z, out + length);
    std::memcpy(out + length, "\r\n", 2);
    return length + 2;
}

VertexNumberField makeVertexNumberField(std::int32_t number) {
    VertexNumberField field{};
    field.text[0] = '\t';
    field.length = static_cast<std::uint8_t>(1 + formatInteger(number, field.text + 1));
    return field;
}

char *composeTrianglePair(const VertexNumberField &a, const VertexNumberField &b, const VertexNumberField &c,
                          char *out) {
    return composeTriangleLine(c, b, a, composeTriangleLine(a, b, c, out));
}

}  // namespace quarnel::rwx
