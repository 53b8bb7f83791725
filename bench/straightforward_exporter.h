// The straightforward exporter: the entry points written the plain way, as
// the speed baseline of the whole-export benchmarks. Fixed stores reset with
// empty-slot markers, a linear scan of the vertex table twice per corner
// (once to add new positions, once to number the corners), and every line
// formatted by the C library into a buffered stream. The C library rounds
// halfway cases differently from the module, so its files may differ in the
// last decimal; it is a cost reference, not a correctness one.
#pragma once

#include "quarnel.h"

namespace quarnel::bench::straightforward {

int32_t beginExport(const char *path);
void beginLayer(int32_t layer, int32_t value);
void exportPatch(const PatchRecord *patch);
int32_t endLayer();
int32_t endExport();

}  // namespace quarnel::bench::straightforward
