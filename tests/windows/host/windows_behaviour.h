// What only a Windows process shows: loader notifications, sharing modes of
// the export's file, child processes, and an unload or an exit in the middle
// of an export.
#pragma once

#include "tests/windows/host/files.h"
#include "tests/windows/host/report.h"

namespace quarnel::windows_host {

void checkWindowsBehaviour(const HostPaths &paths, Report &report);

// The host started again as a child process by checkWindowsBehaviour, with
// these arguments; returns the exit code, when it returns at all.
inline constexpr const char *kChildWaits = "--child-waits";
inline constexpr const char *kChildExitsDuringExport = "--child-exits-during-export";
int runChild(int argc, char **argv);

}  // namespace quarnel::windows_host
