// The six exported entry points. The ABI ends here: they read the host's
// records, forward plain values to the module's parts and map what those
// return to the header's constants.
#include <cstring>

#include "geometry/layer_passes.h"
#include "geometry/stores.h"
#include "plugin/module_handle.h"
#include "quarnel.h"
#include "rwx/export_frame.h"

namespace quarnel::plugin {
void *moduleHandle = nullptr;

static_assert(geometry::kMaxLayerTriangles == QUARNEL_MAX_LAYER_TRIANGLES,
              "the header states the capacities");
static_assert(geometry::kMaxWeldedPositions == QUARNEL_MAX_EXPORT_POSITIONS,
              "the header states the capacities");
static_assert(geometry::kLayerCount == QUARNEL_LAYER_COUNT, "the header states the layers");
}  // namespace quarnel::plugin

using namespace quarnel;

extern "C" {

QUARNEL_EXPORT void QUARNEL_CALL MRDescribeMe(PluginDescriptor *descriptor) {
    static constexpr char kDescription[] = "RenderWare (rwx)";
    static constexpr char kExtension[] = "rwx";
    // Only these fields: the other bytes of the record are the host's.
    descriptor->moduleHandle = plugin::moduleHandle;
    std::memcpy(descriptor->description, kDescription, sizeof kDescription);
    std::memcpy(descriptor->extension, kExtension, sizeof kExtension);
    descriptor->alwaysOne = 1;
    descriptor->alwaysZero = 0;
    descriptor->beginExport = MRBeginExport;
    descriptor->beginLayer = MRBeginLayer;
    descriptor->exportPatch = MRExportPatch;
    descriptor->endLayer = MREndLayer;
    descriptor->endExport = MREndExport;
}

QUARNEL_EXPORT int32_t QUARNEL_CALL MRBeginExport(const char *path) {
    geometry::beginExportGeometry();
    return rwx::beginModelFile(path) ? QUARNEL_EXPORT_OPENED : QUARNEL_EXPORT_NOT_OPENED;
}

QUARNEL_EXPORT void QUARNEL_CALL MRBeginLayer(int32_t layer, int32_t /*value*/) {
    geometry::beginLayer(layer);
}

QUARNEL_EXPORT void QUARNEL_CALL MRExportPatch(const PatchRecord *patch) {
    // Outside the first pass the record is not read at all.
    if (geometry::collectsPatches())
        geometry::collectTriangles(patch->triangleCount, patch->vertices, patch->triangles);
}

QUARNEL_EXPORT int32_t QUARNEL_CALL MREndLayer(void) {
    return geometry::endLayer() == geometry::PassEnd::kAnotherPass ? QUARNEL_LAYER_ANOTHER_PASS
                                                                   : QUARNEL_LAYER_FINISHED;
}

QUARNEL_EXPORT int32_t QUARNEL_CALL MREndExport(void) {
    const bool written = rwx::endModelFile(geometry::lastLayer());
    return written && !geometry::exportIncomplete() ? QUARNEL_EXPORT_COMPLETE : QUARNEL_EXPORT_FAILED;
}

}  // extern "C"
