#include "geometry/vertex_text.h"

#include <cstring>

#include "geometry/stores.h"

namespace quarnel::geometry {
namespace {

// Every table position is a float triple, so its line fits in
// kMaxVertexLineLength; a line is composed in place, at the end of the run.
char lines[kMaxWeldedPositions * rwx::kMaxVertexLineLength];
std::size_t linesLength = 0;
// Entry 0 stands for no vertex and is never written to the file.
rwx::VertexNumberField numberFields[kMaxWeldedPositions + 1];
std::int32_t convertedCount = 0;

}  // namespace

void resetVertexText() {
    linesLength = 0;
    convertedCount = 0;
}

void updateVertexText() {
    // Locals, not the module's variables: the compiler must otherwise assume
    // that each line's conversion writes them, and reload and store them
    // once per line.
    const std::int32_t count = weldedCount;
    std::int32_t converted = convertedCount;
    if (converted == count) return;
    char *out = lines + linesLength;
    for (std::int32_t slot = converted; slot < count; ++slot) {
        const Corner &position = weldedVertexTable[slot];
        out += rwx::composeVertexLine(position.x, position.y, position.z, out);
    }
    linesLength = static_cast<std::size_t>(out - lines);
    rwx::VertexNumberField field =
        converted == 0 ? rwx::makeVertexNumberField(1) : rwx::nextVertexNumberField(numberFields[converted]);
    numberFields[++converted] = field;
    for (; converted < count; ++converted) {
        field = rwx::nextVertexNumberField(field);
        numberFields[converted + 1] = field;
    }
    convertedCount = count;
}

const char *vertexLines() { return lines; }

std::size_t vertexLinesLength() { return linesLength; }

const rwx::VertexNumberField *vertexNumberFields() { return numberFields; }

}  // namespace quarnel::geometry
