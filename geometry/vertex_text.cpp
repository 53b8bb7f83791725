#include "geometry/vertex_text.h"

#include <cstring>

#include "geometry/stores.h"

namespace quarnel::geometry {
namespace {

// Every table position is widened from a float, so its line fits in
// kMaxVertexLineLength.
char lines[kMaxWeldedPositions * rwx::kMaxVertexLineLength];
std::size_t linesLength = 0;
rwx::VertexNumberField numberFields[kMaxWeldedPositions];
std::int32_t convertedCount = 0;

}  // namespace

void resetVertexText() {
    linesLength = 0;
    convertedCount = 0;
}

void updateVertexText() {
    char line[rwx::kMaxAnyVertexLineLength];
    for (; convertedCount < weldedCount; ++convertedCount) {
        const Position &position = weldedVertexTable[convertedCount];
        const std::size_t length = rwx::composeVertexLine(position.x, position.y, position.z, line);
        std::memcpy(lines + linesLength, line, length);
        linesLength += length;
        numberFields[convertedCount] = rwx::makeVertexNumberField(convertedCount + 1);
    }
}

const char *vertexLines() { return lines; }

std::size_t vertexLinesLength() { return linesLength; }

const rwx::VertexNumberField &vertexNumberField(std::int32_t slot) { return numberFields[slot]; }

}  // namespace quarnel::geometry
