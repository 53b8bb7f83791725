// The module as a host loads it: its self-description byte for byte, its
// unload in the middle of an export, and files that cannot be opened or
// written.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfenv>
#include <cstring>
#include <filesystem>

#include "rwx/file_system.h"
#include "tests/scenarios/scenarios.h"
#include "tests/support/loaded_module.h"

namespace quarnel::testing {
namespace {

constexpr unsigned char kPattern = 0xCD;

template <typename T>
T readAt(const unsigned char *bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

TEST(Describe, WritesExactlyTheTabledBytesAndLeavesTheRest) {
    LoadedModule module;
    unsigned char record[160];
    std::memset(record, kPattern, sizeof record);
    auto describe = reinterpret_cast<void(QUARNEL_CALL *)(void *)>(module.symbol("MRDescribeMe"));
    describe(record);

    Dl_info info{};
    ASSERT_NE(dladdr(module.symbol("MRDescribeMe"), &info), 0);
    EXPECT_EQ(readAt<void *>(record, 0), info.dli_fbase) << "module handle: the load base";
    EXPECT_EQ(std::memcmp(record + 8, "RenderWare (rwx)", 17), 0);
    for (std::size_t i = 25; i < 72; ++i) EXPECT_EQ(record[i], kPattern) << "byte " << i;
    EXPECT_EQ(std::memcmp(record + 72, "rwx", 4), 0);
    for (std::size_t i = 76; i < 80; ++i) EXPECT_EQ(record[i], kPattern) << "byte " << i;
    EXPECT_EQ(readAt<std::int32_t>(record, 80), 1);
    EXPECT_EQ(readAt<std::int32_t>(record, 84), 0);
    const char *names[] = {"MRBeginExport", "MRBeginLayer", "MRExportPatch", "MREndLayer", "MREndExport"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(readAt<void *>(record, 88 + 8 * i), module.symbol(names[i])) << names[i];
    for (std::size_t i = 128; i < sizeof record; ++i) EXPECT_EQ(record[i], kPattern) << "byte " << i;

    unsigned char again[160];
    std::memcpy(again, record, sizeof record);
    describe(again);
    EXPECT_EQ(std::memcmp(again, record, sizeof record), 0) << "a second call writes the same bytes";
}

// The bytes of the complete-file example up to its clump.
std::string completeFileBeforeClump() {
    const std::string complete = readBytes(std::string(QUARNEL_FIXTURES) + "/complete-file.rwx");
    return complete.substr(0, complete.find("\tclumpbegin"));
}

TEST(Unload, DuringAnExportLeavesEveryLineWrittenSoFar) {
    TempFolder folder;
    LoadedModule module;
    scenarios::Run run(module.api(), folder.path());
    ASSERT_EQ(run.beginExport("model.rwx"), 1);
    run.layer(0, {scenarios::unitSquare()});
    module.unload();
    EXPECT_EQ(readBytes(folder.file("model.rwx")), completeFileBeforeClump());
}

TEST(OutputFile, PathsThatCannotBeOpenedGiveZeroAndCreateNothing) {
    TempFolder folder;
    writeBytes(folder.file("a-file"), "kept");
    std::filesystem::create_directory(folder.file("a-folder"));
    LoadedModule module;
    scenarios::Run run(module.api(), folder.path());
    for (const std::string &name : std::vector<std::string>{"missing-folder/model.rwx", "a-folder",
                                                            "a-file/model.rwx", std::string(300, 'n')}) {
        EXPECT_EQ(run.beginExport(name), 0) << name;
        EXPECT_EQ(run.endExport(), -1) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing-folder")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("a-folder")));
    EXPECT_EQ(readBytes(folder.file("a-file")), "kept");
}

TEST(OutputFile, AFullDeviceGivesMinusOne) {
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    LoadedModule module;
    scenarios::Run run(module.api(), "/dev");
    ASSERT_EQ(run.beginExport("full"), 1);
    run.layer(0, {scenarios::grid(60, 50, 0, 0, 0)});
    EXPECT_EQ(run.endExport(), -1);
    // The next export is not affected.
    TempFolder folder;
    scenarios::Run next(module.api(), folder.path());
    ASSERT_EQ(next.beginExport("model.rwx"), 1);
    EXPECT_EQ(next.endExport(), 0);
}

// An open that fails leaves an existing file as it was, whatever the
// reason; here the reason comes through the file seam.
TEST(OutputFile, AFailedOpenLeavesAnExistingFileUntouched) {
    TempFolder folder;
    writeBytes(folder.file("model.rwx"), "an earlier model");
    static const rwx::FileOperations refuseToOpen{[](const char *) -> void * { return nullptr; },
                                                  [](void *, const char *, std::size_t) { return true; },
                                                  [](void *) { return true; }};
    rwx::setFileOperations(&refuseToOpen);
    EXPECT_EQ(MRBeginExport(folder.file("model.rwx").c_str()), 0);
    EXPECT_EQ(MREndExport(), -1);
    rwx::setFileOperations(nullptr);
    EXPECT_EQ(readBytes(folder.file("model.rwx")), "an earlier model");
}

TEST(OutputFile, AnExistingFileIsEmptiedAndCreatedFilesAreOrdinary) {
    TempFolder folder;
    writeBytes(folder.file("model.rwx"), std::string(100000, 'x'));
    LoadedModule module;
    scenarios::Run run(module.api(), folder.path());
    ASSERT_EQ(run.beginExport("model.rwx"), 1);
    ASSERT_EQ(run.endExport(), 0);
    EXPECT_EQ(readBytes(folder.file("model.rwx")),
              readBytes(std::string(QUARNEL_FIXTURES) + "/no-layer.rwx"));
    ASSERT_EQ(run.beginExport("new.rwx"), 1);
    ASSERT_EQ(run.endExport(), 0);
    struct stat info {};
    ASSERT_EQ(stat(folder.file("new.rwx").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

// The host's floating-point rounding mode must not change what welds: each
// zero coordinate, plus or minus, in any combination, is one position.
TEST(Weld, PlusAndMinusZeroWeldInEveryRoundingMode) {
    scenarios::Patch patch{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}};
    for (int signs = 1; signs < 8; ++signs) {
        const auto base = static_cast<std::int32_t>(patch.vertices.size() / 3);
        const float x = signs & 1 ? -0.0f : 0.0f, y = signs & 2 ? -0.0f : 0.0f, z = signs & 4 ? -0.0f : 0.0f;
        patch.vertices.insert(patch.vertices.end(), {x, y, z, 1, y, z, x, 1, z});
        patch.triangles.insert(patch.triangles.end(), {base, base + 1, base + 2});
    }
    std::string nearest;
    for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        TempFolder folder;
        LoadedModule module;
        scenarios::Run run(module.api(), folder.path());
        ASSERT_EQ(run.beginExport("zeros.rwx"), 1);
        ASSERT_EQ(std::fesetround(mode), 0);
        run.layer(0, {patch});
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(run.endExport(), 0);
        const std::string bytes = readBytes(folder.file("zeros.rwx"));
        if (mode == FE_TONEAREST) {
            nearest = bytes;
            std::size_t vertexLines = 0;
            for (std::size_t at = 0; (at = bytes.find("Vertex", at)) != std::string::npos; ++at)
                ++vertexLines;
            EXPECT_EQ(vertexLines, 3u);
        }
        EXPECT_EQ(bytes, nearest) << "rounding mode " << mode;
    }
}

// Outside the first pass the patch record is not read, so a host may pass
// no record at all there.
TEST(Passes, LaterPassesDoNotReadThePatch) {
    TempFolder folder;
    LoadedModule module;
    const scenarios::ModuleApi api = module.api();
    scenarios::Run run(api, folder.path());
    ASSERT_EQ(run.beginExport("complete-file.rwx"), 1);
    run.beginLayer(0);
    run.exportPatch(scenarios::unitSquare());
    EXPECT_EQ(run.endLayer(), 0);
    for (const std::int32_t expected : {0, 1}) {
        api.exportPatch(nullptr);
        EXPECT_EQ(run.endLayer(), expected);
    }
    EXPECT_EQ(run.endExport(), 0);
    EXPECT_EQ(readBytes(folder.file("complete-file.rwx")),
              readBytes(std::string(QUARNEL_FIXTURES) + "/complete-file.rwx"));
}

}  // namespace
}  // namespace quarnel::testing
