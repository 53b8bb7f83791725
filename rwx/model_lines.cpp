/*
 * Builds a triangle's vertex number field as a tab followed by formatInteger's digits, so 42 gives
 * "\t42" with length 3.
 */
#include "rwx/model_lines.h"

#include <cstring>

namespace quarnel::rwx {

VertexNumberField makeVertexNumberField(std::int32_t number) {
    VertexNumberField field{};
    field.text[0] = '\t';
    field.length = static_cast<std::uint8_t>(1 + formatInteger(number, field.text + 1));
    return field;
}

}  // namespace quarnel::rwx
