// What only a Windows process shows: loader notifications, sharing modes of
// the export's file, and an unload in the middle of an export.
#pragma once

#include "tests/windows/host/files.h"
#include "tests/windows/host/report.h"

namespace quarnel::windows_host {

void checkWindowsBehaviour(const HostPaths &paths, Report &report);

}  // namespace quarnel::windows_host
