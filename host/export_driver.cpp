#include "host/export_driver.h"

#include <cstring>

namespace quarnel::host {
namespace {

// A module may ask for any number of passes; this many means it never stops.
constexpr int kMostPasses = 64;

PatchRecord makeRecord(const PlannedPatch &patch) {
    PatchRecord record;
    std::memset(&record, 0, sizeof record);
    record.triangleCount = static_cast<std::int32_t>(patch.triangleCount);
    record.vertices = patch.mesh->vertices.data();
    record.triangles = patch.mesh->triangles.data() + 3 * patch.firstTriangle;
    return record;
}

}  // namespace

ExportResult runExport(const PluginDescriptor &module, const LayerPlan &plan, const std::string &path) {
    if (module.beginExport(path.c_str()) != QUARNEL_EXPORT_OPENED) return ExportResult::notOpened;
    for (std::size_t number = 0; number < plan.layers.size(); ++number) {
        const PlannedLayer &layer = plan.layers[number];
        module.beginLayer(static_cast<std::int32_t>(number), 0);
        int passes = 0;
        do {
            if (++passes > kMostPasses) {
                module.endExport();
                return ExportResult::passesNeverEnd;
            }
            for (const PlannedPatch &patch : layer.patches) {
                const PatchRecord record = makeRecord(patch);
                module.exportPatch(&record);
            }
        } while (module.endLayer() != QUARNEL_LAYER_FINISHED);
    }
    return module.endExport() == QUARNEL_EXPORT_COMPLETE ? ExportResult::complete : ExportResult::incomplete;
}

}  // namespace quarnel::host
