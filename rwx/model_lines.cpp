#include "rwx/model_lines.h"

#include <cstring>

namespace quarnel::rwx {

std::size_t composeVertexLine(float x, float y, float z, char *out) {
    std::memcpy(out, "\t\tVertex", 8);
    char *end = appendTabbedFloatsFixed4(x, y, z, out + 8);
    std::memcpy(end, "\r\n", 2);
    return static_cast<std::size_t>(end + 2 - out);
}

VertexNumberField makeVertexNumberField(std::int32_t number) {
    VertexNumberField field{};
    field.text[0] = '\t';
    field.length = static_cast<std::uint8_t>(1 + formatInteger(number, field.text + 1));
    return field;
}

VertexNumberField nextVertexNumberField(const VertexNumberField &field) {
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

}  // namespace quarnel::rwx
