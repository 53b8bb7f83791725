// Drives one export through a module's descriptor in the module's calling
// order: begin, then for each layer MRBeginLayer and passes over the layer's
// patches until MREndLayer answers "finished", then end.
#pragma once

#include <string>

#include "host/layer_plan.h"
#include "quarnel.h"

namespace quarnel::host {

enum class ExportResult {
    complete,        // MREndExport reported the whole model in the file
    incomplete,      // MREndExport reported -1
    notOpened,       // MRBeginExport could not open the file; nothing was written
    passesNeverEnd,  // a layer was still asking for passes after many
};

ExportResult runExport(const PluginDescriptor &module, const LayerPlan &plan, const std::string &path);

}  // namespace quarnel::host
