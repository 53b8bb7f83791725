/*
 * Runs one export through the module's descriptor. It opens the file, then for each handed layer
 * begins the layer and sends all its patches, repeating whole passes until endLayer answers
 * finished. It then ends the export and maps the module's answers to an ExportResult.
 */
#include "host/export_driver.h"

#include <cstring>

namespace quarnel::host {
namespace {

// A module may ask for any number of passes; this many means it never stops.
constexpr int kMostPasses = 64;

// The record is zeroed first, so every field not set here reaches the module as zero. The patch
// covers triangles [first, end) of the layer, while vertices always points at the whole layer's
// array. For example, first = 10 moves the triangles pointer 30 indices in.
PatchRecord makeRecord(const HandedLayer &layer, std::size_t first, std::size_t end) {
    PatchRecord record;
    std::memset(&record, 0, sizeof record);
    record.triangleCount = static_cast<std::int32_t>(end - first);
    record.vertices = layer.vertices.data();
    record.triangles = layer.triangles.data() + 3 * first;
    return record;
}

}  // namespace

ExportResult runExport(const PluginDescriptor &module, const Handover &handover, const std::string &path) {
    if (module.beginExport(path.c_str()) != QUARNEL_EXPORT_OPENED) return ExportResult::notOpened;
    for (std::size_t number = 0; number < handover.layers.size(); ++number) {
        const HandedLayer &layer = handover.layers[number];
        module.beginLayer(static_cast<std::int32_t>(number), 0);
        int passes = 0;
        do {
            // endExport is still called before giving up, so the module closes its export.
            if (++passes > kMostPasses) {
                module.endExport();
                return ExportResult::passesNeverEnd;
            }
            std::size_t first = 0;
            // patchEnds holds the exclusive end of each patch in order, and every pass sends all
            // patches of the layer again.
            for (const std::size_t end : layer.patchEnds) {
                const PatchRecord record = makeRecord(layer, first, end);
                module.exportPatch(&record);
                first = end;
            }
        } while (module.endLayer() != QUARNEL_LAYER_FINISHED);
    }
    return module.endExport() == QUARNEL_EXPORT_COMPLETE ? ExportResult::complete : ExportResult::incomplete;
}

}  // namespace quarnel::host
