// A module whose description leaves MREndExport out.
#include <cstdint>

#include "quarnel.h"

namespace {
std::int32_t QUARNEL_CALL beginExport(const char *) { return QUARNEL_EXPORT_OPENED; }
void QUARNEL_CALL beginLayer(std::int32_t, std::int32_t) {}
void QUARNEL_CALL exportPatch(const PatchRecord *) {}
std::int32_t QUARNEL_CALL endLayer() { return QUARNEL_LAYER_FINISHED; }
}  // namespace

extern "C" QUARNEL_EXPORT void QUARNEL_CALL MRDescribeMe(PluginDescriptor *descriptor) {
    descriptor->beginExport = beginExport;
    descriptor->beginLayer = beginLayer;
    descriptor->exportPatch = exportPatch;
    descriptor->endLayer = endLayer;
    // The only entry left null: the other four are filled, with beginExport reporting the export
    // opened and endLayer the layer finished, so the missing end entry alone sets this module
    // apart.
    descriptor->endExport = nullptr;
}
