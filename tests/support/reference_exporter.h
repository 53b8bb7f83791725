// A second, deliberately plain implementation of the module's entry points,
// for comparison: the weld is a linear scan of the table in slot order, made
// twice per corner; every line is formatted as it is written, its numbers by exact decimal
// arithmetic; the file is
// written through an ordinary stream. Its functions have the module's
// signatures, so anything that drives the module drives it too.
#pragma once

#include "quarnel.h"

namespace quarnel::reference {

// Returns the reference to the state of a freshly loaded module.
void reload();

void QUARNEL_CALL describeMe(PluginDescriptor *descriptor);
int32_t QUARNEL_CALL beginExport(const char *path);
void QUARNEL_CALL beginLayer(int32_t layer, int32_t value);
void QUARNEL_CALL exportPatch(const PatchRecord *patch);
int32_t QUARNEL_CALL endLayer();
int32_t QUARNEL_CALL endExport();

}  // namespace quarnel::reference
