// Many files in one run: each input file, and each model file in each input
// folder, exported under the output folder in a worker process of its own,
// a few at a time, with progress on standard error, a table on standard
// output and, on request, a report file.
#pragma once

#include <string>

#include "host/module_loader.h"
#include "host/options.h"

namespace quarnel::host {

// The batch's exit code: 0 when every file is complete, 1 when some are
// incomplete, otherwise the code of the worst failure (batchExitCode).
int runBatch(const Options &options, const LoadedModule &module, const std::string &modulePath);

}  // namespace quarnel::host
