// Every export scenario, run against the loaded module and against the
// reference exporter: the same results, byte-identical files, and exactly
// the expected bytes (a hand-checked fixture, or the digest of a large one).
#include <gtest/gtest.h>

#include <filesystem>

#include "reader/rwx_reader.h"
#include "tests/scenarios/expected_outputs.h"
#include "tests/support/loaded_module.h"
#include "tests/support/reference_exporter.h"
#include "tests/support/temporary_folder.h"

namespace quarnel::testing {
namespace {

namespace fs = std::filesystem;

class ScenarioTest : public ::testing::TestWithParam<scenarios::Scenario> {};

std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each scenario runs twice, once against the loaded module and once against the reference, each
// into its own folder. The two folders must then hold the same file names, byte-identical
// contents, the expected bytes, and models the reader accepts.
TEST_P(ScenarioTest, ModuleMatchesReferenceAndFixtures) {
    const scenarios::Scenario &scenario = GetParam();
    TemporaryFolder moduleFolder, referenceFolder;
    {
        LoadedModule module;
        scenarios::Run run(module.api(), moduleFolder.path());
        scenario.run(run);
        EXPECT_EQ(run.failures(), std::vector<std::string>{}) << "module";
    }
    // The reference is reloaded before its run so it starts from a fresh load, as the scenarios
    // require. It is reloaded again after so the next scenario starts fresh too.
    reference::reload();
    scenarios::Run referenceRun(referenceApi(), referenceFolder.path());
    scenario.run(referenceRun);
    reference::reload();
    EXPECT_EQ(referenceRun.failures(), std::vector<std::string>{}) << "reference";

    const auto names = filesIn(moduleFolder.path());
    // Every scenario writes at least one file. An empty folder would leave the loop below checking
    // nothing.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names, filesIn(referenceFolder.path()));
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = readBytes(moduleFolder.file(name));
        // Compared with == rather than EXPECT_EQ so a mismatch does not print both whole files.
        EXPECT_TRUE(bytes == readBytes(referenceFolder.file(name))) << "differs from the reference";
        EXPECT_EQ(scenarios::checkExpectedOutput(QUARNEL_FIXTURES, name, bytes), "");
        std::string error;
        // Every output must also parse as a model, with the reader's error shown if not.
        EXPECT_TRUE(reader::parseModel(bytes, &error).has_value()) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(All, ScenarioTest, ::testing::ValuesIn(scenarios::allScenarios()),
                         [](const ::testing::TestParamInfo<scenarios::Scenario> &scenario) {
                             std::string name = scenario.param.name;
                             // Test names may not contain '-', so "no-open-file" becomes
                             // "no_open_file".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace quarnel::testing
