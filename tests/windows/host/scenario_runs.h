// The export scenarios of the native tests, run on the DLL: each on a freshly
// loaded module, its files compared byte for byte with the expected outputs.
#pragma once

#include "tests/windows/host/files.h"
#include "tests/windows/host/report.h"

namespace quarnel::windows_host {

// Every scenario through the entry points that MRDescribeMe hands out.
void runScenarios(const HostPaths &paths, Report &report);

// One scenario through the entry points looked up by name in the export
// table.
void runScenarioByName(const HostPaths &paths, Report &report);

}  // namespace quarnel::windows_host
