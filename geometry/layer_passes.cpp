#include "geometry/layer_passes.h"

#include <cmath>
#include <cstddef>

#include "geometry/stores.h"
#include "geometry/vertex_text.h"
#include "geometry/weld.h"
#include "geometry/weld_and_emit.h"
#include "rwx/export_frame.h"

namespace quarnel::geometry {
namespace {

static_assert(kMaxLayerTriangles == QUARNEL_MAX_LAYER_TRIANGLES, "the header states the capacities");
static_assert(kMaxWeldedPositions == QUARNEL_MAX_EXPORT_POSITIONS, "the header states the capacities");

enum : std::int32_t { kFirstPass = 0, kSecondPass = 1, kThirdPass = 2 };

std::int32_t layerPass = kFirstPass;
std::int32_t lastLayerBegun = 0;
// A layer numbered outside 0 to 7 is left out of the file entirely.
bool layerLeftOut = false;
bool incomplete = false;

bool isFinite(const float *vertex) {
    return std::isfinite(vertex[0]) && std::isfinite(vertex[1]) && std::isfinite(vertex[2]);
}

void storeCorner(const float *vertex) { cornerList[cornerCount++] = {vertex[0], vertex[1], vertex[2]}; }

void collectPatch(const PatchRecord &patch) {
    for (std::int32_t t = 0; t < patch.triangleCount; ++t) {
        // Whole triangles only; the rest of the patch finds the list full too.
        if (cornerCount > kMaxLayerCorners - 3) {
            incomplete = true;
            return;
        }
        const std::int32_t *corners = patch.triangles + 3 * static_cast<std::ptrdiff_t>(t);
        const float *a = patch.vertices + 3 * static_cast<std::ptrdiff_t>(corners[0]);
        const float *b = patch.vertices + 3 * static_cast<std::ptrdiff_t>(corners[1]);
        const float *c = patch.vertices + 3 * static_cast<std::ptrdiff_t>(corners[2]);
        // A reader drops a vertex line it cannot parse and shifts every later
        // vertex number, so nothing non-finite may reach the file.
        if (!isFinite(a) || !isFinite(b) || !isFinite(c)) {
            incomplete = true;
            continue;
        }
        storeCorner(a);
        storeCorner(b);
        storeCorner(c);
    }
}

}  // namespace

void beginExportGeometry() {
    resetStores();
    resetWeldIndex();
    resetVertexText();
    incomplete = false;
}

void beginLayer(std::int32_t layer) {
    layerLeftOut = static_cast<std::uint32_t>(layer) >= QUARNEL_LAYER_COUNT;
    if (!layerLeftOut) {
        rwx::writePrototypeOpening(layer);
        lastLayerBegun = layer;
    }
    layerPass = kFirstPass;
    emptyCornerList();
}

void exportPatch(const PatchRecord *patch) {
    // Outside the first pass the record is not read at all.
    if (layerPass != kFirstPass || patch->triangleCount <= 0) return;
    if (layerLeftOut) {
        incomplete = true;
        return;
    }
    collectPatch(*patch);
}

std::int32_t endLayer() {
    switch (layerPass) {
    case kFirstPass:
        if (!layerLeftOut) WeldAndEmitLayer();
        layerPass = kSecondPass;
        return QUARNEL_LAYER_ANOTHER_PASS;
    case kSecondPass:
        layerPass = kThirdPass;
        return QUARNEL_LAYER_ANOTHER_PASS;
    default:
        if (!layerLeftOut) rwx::writePrototypeClosing();
        return QUARNEL_LAYER_FINISHED;
    }
}

std::int32_t lastLayer() { return lastLayerBegun; }

bool exportIncomplete() { return incomplete; }

void markExportIncomplete() { incomplete = true; }

}  // namespace quarnel::geometry
