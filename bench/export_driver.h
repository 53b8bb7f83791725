// Driving an exporter through its entry points the way the host does, and
// the files the exports write.
#pragma once

#include <string>

#include "bench/workloads.h"
#include "quarnel.h"

namespace quarnel::bench {

struct ExporterApi {
    MRBeginExportFunction beginExport;
    MRBeginLayerFunction beginLayer;
    MRExportPatchFunction exportPatch;
    MREndLayerFunction endLayer;
    MREndExportFunction endExport;
};

// The module's own exported functions, linked in.
ExporterApi moduleApi();
ExporterApi straightforwardApi();

// One whole export of `model` to `path`: three passes over every layer's
// patches. Returns MREndExport's result, or QUARNEL_EXPORT_FAILED when the
// file did not open.
int32_t runExport(const ExporterApi &api, const ExportModel &model, const char *path);

// A folder for the benchmarks' files, in memory (/dev/shm) where the
// machine has it so that the disk does not dominate; removed at exit.
const std::string &scratchFolder();

std::string readFile(const std::string &path);

}  // namespace quarnel::bench
