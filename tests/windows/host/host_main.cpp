// The Windows test host: stands in for the modelling application. It loads
// quarnel.dll with the platform loader, checks the descriptor byte by byte,
// runs every export scenario on a fresh load, and checks what only Windows
// shows. Prints each failure and exits non-zero when there is any.
//
//   quarnel_windows_host <quarnel.dll> <output folder> <fixture folder>
#include <windows.h>

#include <cstdio>

#include "tests/windows/host/descriptor.h"
#include "tests/windows/host/files.h"
#include "tests/windows/host/loaded_dll.h"
#include "tests/windows/host/report.h"
#include "tests/windows/host/scenario_runs.h"
#include "tests/windows/host/windows_behaviour.h"

namespace quarnel::windows_host {
namespace {

void checkDescriptorOfFreshLoad(const HostPaths &paths, Report &report) {
    report.step("MRDescribeMe record");
    LoadedDll dll(paths.dll);
    if (!dll.loaded()) {
        report.fail(dll.loadError());
        return;
    }
    checkDescriptor(dll, report);
}

}  // namespace
}  // namespace quarnel::windows_host

int main(int argc, char **argv) {
    using namespace quarnel::windows_host;
    if (argc >= 2 && argv[1][0] == '-') return runChild(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <quarnel.dll> <output folder> <fixture folder>\n", argv[0]);
        return 2;
    }
    // No dialog boxes: a failed load is an error code, a crash is reported.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    reportCrashes();

    const HostPaths paths{argv[1], argv[2], argv[3]};
    Report report;
    if (!makeFolder(paths.output)) report.fail("cannot create " + paths.output);
    checkDescriptorOfFreshLoad(paths, report);
    runScenarios(paths, report);
    runScenarioByName(paths, report);
    checkWindowsBehaviour(paths, report);

    std::printf("quarnel-host (%d-bit): %d steps, %d failures\n", static_cast<int>(8 * sizeof(void *)),
                report.stepCount(), report.failureCount());
    return report.failureCount() == 0 ? 0 : 1;
}
