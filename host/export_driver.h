// Drives one export through a module's descriptor in the module's calling
// order: begin, then for each layer MRBeginLayer and passes over the layer's
// patches until MREndLayer answers "finished", then end.
#pragma once

#include <string>

#include "host/handover.h"
#include "quarnel.h"

namespace quarnel::host {

enum class ExportResult {
    complete,        // MREndExport reported the whole of what it was handed in the file
    incomplete,      // MREndExport reported -1
    notOpened,       // MRBeginExport could not open the file; nothing was written
    passesNeverEnd,  // a layer was still asking for passes after many
};

ExportResult runExport(const PluginDescriptor &module, const Handover &handover, const std::string &path);

}  // namespace quarnel::host
