/*
 * Runs every scenario, each on its own fresh load of quarnel.dll and in its own folder, reaching
 * the entry points through the descriptor record. several-exports runs once more through the
 * export table. Every run goes through shimsFor, so the calling-convention checks apply. Every
 * written file is compared with the fixtures, and after each run the test checks that FreeLibrary
 * unmapped the DLL. Finally, every expected output name must appear among the names written.
 */
#include "tests/windows/host/scenario_runs.h"

#include <fstream>
#include <set>

#include "tests/scenarios/expected_outputs.h"
#include "tests/scenarios/scenarios.h"
#include "tests/windows/host/descriptor.h"
#include "tests/windows/host/entry_calls.h"
#include "tests/windows/host/loaded_dll.h"

namespace quarnel::windows_host {
namespace {

enum class Reach { kDescriptor, kExportTable };

// Runs `scenario` in `folder` on a fresh load and compares what it wrote;
// returns the names of the files written.
std::vector<std::string> runOnFreshLoad(const scenarios::Scenario &scenario, Reach reach,
                                        const std::string &folder, const HostPaths &paths, Report &report) {
    // A mapping left over from before would make LoadLibrary return that same module, so the load
    // would not be fresh.
    if (quarnelDllIsMapped()) report.fail("quarnel.dll is still mapped from an earlier load");
    if (!makeFolder(folder)) {
        report.fail("cannot create " + folder);
        return {};
    }
    {
        // The inner scope destroys the LoadedDll, and with it calls FreeLibrary, before the
        // mapping is checked again.
        LoadedDll dll(paths.dll);
        if (!dll.loaded()) {
            report.fail(dll.loadError());
            return {};
        }
        const scenarios::ModuleApi module =
            reach == Reach::kDescriptor ? entryPointsIn(describedRecord(dll)) : entryPointsByName(dll);
        scenarios::Run run(shimsFor(module), folder);
        scenario.run(run);
        report.expectNoFailures(run.failures());
        // Faults are drained right after the run, so they are reported under this scenario's step.
        report.expectNoFailures(takeCallFaults());
    }
    report.expect(!quarnelDllIsMapped(), "FreeLibrary left quarnel.dll mapped");

    const std::vector<std::string> names = filesIn(folder);
    report.expect(!names.empty(), "the scenario wrote no file");
    for (const std::string &name : names) {
        const std::string difference = scenarios::checkExpectedOutput(
            paths.fixtures, name, readFile(joinPath(folder, name)).value_or(""));
        report.expect(difference.empty(), name + ": " + difference);
    }
    return names;
}

// Every output that the scenarios are expected to write: the fixtures and
// the large outputs known by digest.
std::set<std::string> expectedOutputNames(const std::string &fixtures) {
    std::set<std::string> names;
    for (const std::string &name : filesIn(fixtures))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rwx") == 0) names.insert(name);
    std::ifstream digests(joinPath(fixtures, "large-outputs.sha256"));
    std::string digest, name;
    while (digests >> digest >> name) names.insert(name);
    return names;
}

}  // namespace

void runScenarios(const HostPaths &paths, Report &report) {
    const std::string root = joinPath(paths.output, "scenarios");
    // The result goes unused here; a failure shows when runOnFreshLoad cannot create a scenario's
    // subfolder.
    makeFolder(root);
    std::set<std::string> written;
    for (const scenarios::Scenario &scenario : scenarios::allScenarios()) {
        report.step(std::string("scenario ") + scenario.name);
        for (const std::string &name :
             runOnFreshLoad(scenario, Reach::kDescriptor, joinPath(root, scenario.name), paths, report))
            written.insert(name);
    }
    report.step("every expected output written");
    const std::set<std::string> expected = expectedOutputNames(paths.fixtures);
    // Requiring more than four names catches a fixture path that points at the wrong folder.
    report.expect(expected.size() > 4, "found no fixtures in " + paths.fixtures);
    for (const std::string &name : expected)
        report.expect(written.count(name) == 1, "no scenario wrote " + name);
}

void runScenarioByName(const HostPaths &paths, Report &report) {
    report.step("scenario several-exports, entry points by name");
    for (const scenarios::Scenario &scenario : scenarios::allScenarios()) {
        // Only the first scenario with this name runs, and the return skips the failure below.
        if (std::string(scenario.name) != "several-exports") continue;
        runOnFreshLoad(scenario, Reach::kExportTable, joinPath(paths.output, "by-name"), paths, report);
        return;
    }
    report.fail("no scenario named several-exports");
}

}  // namespace quarnel::windows_host
