#include "rwx/model_lines.h"

#include <cstring>

namespace quarnel::rwx {

std::size_t composeVertexLine(float x, float y, float z, char *out) {
    std::memcpy(out, "\t\tVertex\t", 9);
    std::size_t length = 9;
    length += formatFloatFixed4(x, out + length);
    out[length++] = '\t';
    length += formatFloatFixed4(y, out + length);
    out[length++] = '\t';
    length += formatFloatFixed4(z, out + length);
    std::memcpy(out + length, "\r\n", 2);
    return length + 2;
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
