/*
 * Welds the current layer's corners into vertex numbers, writes the vertex lines for the whole
 * table, then writes two triangle lines for each triangle. Triangles are composed directly into
 * reserved output space, a fixed number of pairs per reservation. Each reservation is committed
 * with the pointer at which composing stopped.
 */
#include "geometry/weld_and_emit.h"

#include "geometry/stores.h"
#include "geometry/vertex_text.h"
#include "geometry/weld.h"
#include "rwx/model_lines.h"
#include "rwx/output_file.h"

namespace quarnel::geometry {
namespace {

constexpr std::int32_t kNoVertex = 0;
// Triangle pairs are composed straight into the output buffer, as many as
// one reservation holds.
constexpr std::size_t kPairsPerReservation = rwx::kOutputReserveLimit / rwx::kTrianglePairRoom;

void emitTriangles() {
    const rwx::VertexNumberField *fields = vertexNumberFields();
    std::int32_t i = 0;
    while (i < cornerCount) {
        char *out = rwx::reserveOutput(kPairsPerReservation * rwx::kTrianglePairRoom);
        // i steps by three corners even when a triangle is skipped, but only written pairs count
        // toward the reservation, so one reservation never receives more pairs than it was sized
        // for.
        for (std::size_t pairs = 0; pairs < kPairsPerReservation && i < cornerCount; i += 3) {
            const std::int32_t a = indexList[i], b = indexList[i + 1], c = indexList[i + 2];
            if (a == kNoVertex || b == kNoVertex || c == kNoVertex) continue;
            if (a == b || b == c || a == c) continue;
            out = rwx::composeTrianglePair(fields[a], fields[b], fields[c], out);
            ++pairs;
        }
        rwx::commitOutput(out);
    }
}

}  // namespace

bool weldAndEmitLayer() {
    const bool everyCornerNumbered = weldCorners(cornerList, cornerCount, indexList);
    updateVertexText();
    rwx::writeOutput(vertexLines(), vertexLinesLength());
    emitTriangles();
    return everyCornerNumbered;
}

}  // namespace quarnel::geometry
