#include "geometry/weld_and_emit.h"

#include "geometry/layer_passes.h"
#include "geometry/stores.h"
#include "geometry/vertex_text.h"
#include "geometry/weld.h"
#include "rwx/model_lines.h"
#include "rwx/output_file.h"

namespace quarnel::geometry {
namespace {

constexpr std::int32_t kNoVertex = 0;

void weldCorners() {
    for (std::int32_t i = 0; i < cornerCount; ++i) {
        const std::int32_t slot = weldPosition(cornerList[i]);
        if (slot == kNotFound) markExportIncomplete();
        indexList[i] = slot + 1;  // kNotFound + 1 is kNoVertex
    }
    indexList[cornerCount] = -1;
}

void emitTriangles() {
    for (std::int32_t i = 0; i < cornerCount; i += 3) {
        const std::int32_t a = indexList[i], b = indexList[i + 1], c = indexList[i + 2];
        if (a == kNoVertex || b == kNoVertex || c == kNoVertex) continue;
        if (a == b || b == c || a == c) continue;
        char *out = rwx::reserveOutput(rwx::kTrianglePairRoom);
        out = rwx::composeTrianglePair(vertexNumberField(a - 1), vertexNumberField(b - 1),
                                       vertexNumberField(c - 1), out);
        rwx::commitOutput(out);
    }
}

}  // namespace

void WeldAndEmitLayer() {
    weldCorners();
    updateVertexText();
    rwx::writeOutput(vertexLines(), vertexLinesLength());
    emitTriangles();
}

}  // namespace quarnel::geometry
