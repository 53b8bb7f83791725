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
    for (; convertedCount < weldedCount; ++convertedCount) {
        const Corner &position = weldedVertexTable[convertedCount];
        linesLength += rwx::composeVertexLine(position.x, position.y, position.z, lines + linesLength);
        numberFields[convertedCount + 1] = convertedCount == 0
                                               ? rwx::makeVertexNumberField(1)
                                               : rwx::nextVertexNumberField(numberFields[convertedCount]);
    }
}

const char *vertexLines() { return lines; }

std::size_t vertexLinesLength() { return linesLength; }

const rwx::VertexNumberField *vertexNumberFields() { return numberFields; }

}  // namespace quarnel::geometry
