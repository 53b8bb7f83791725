// The module as a host loads it: its self-description byte for byte, its
// unload in the middle of an export, the file it writes, and its weld. Files
// that cannot be opened or written are the fault-injection tests' subject.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cstring>
#include <filesystem>

#include "reader/rwx_reader.h"
#include "tests/scenarios/scenarios.h"
#include "tests/support/exact_decimal.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"

extern char **environ;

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
    TemporaryFolder folder;
    LoadedModule module;
    scenarios::Run run(module.api(), folder.path());
    ASSERT_EQ(run.beginExport("model.rwx"), 1);
    run.layer(0, {scenarios::unitSquare()});
    module.unload();
    EXPECT_EQ(readBytes(folder.file("model.rwx")), completeFileBeforeClump());
}

TEST(OutputFile, AnExistingFileIsEmptiedAndCreatedFilesAreOrdinary) {
    TemporaryFolder folder;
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

// A program that the host starts during an export does not inherit the
// file: none of the child's descriptors is the file, though the child runs
// on after the export.
TEST(OutputFile, ChildProcessesDoNotInheritIt) {
    TemporaryFolder folder;
    LoadedModule module;
    scenarios::Run run(module.api(), folder.path());
    ASSERT_EQ(run.beginExport("model.rwx"), 1);
    struct stat file {};
    ASSERT_EQ(stat(folder.file("model.rwx").c_str(), &file), 0);

    // posix_spawn returns once the child has run exec.
    char sleepName[] = "sleep", seconds[] = "60";
    char *arguments[] = {sleepName, seconds, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    run.layer(0, {scenarios::unitSquare()});
    EXPECT_EQ(run.endExport(), 0);

    std::vector<std::string> holding;
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    for (const auto &entry : std::filesystem::directory_iterator(descriptors)) {
        struct stat target {};
        if (stat(entry.path().c_str(), &target) == 0 && target.st_dev == file.st_dev &&
            target.st_ino == file.st_ino)
            holding.push_back(entry.path().string());
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(holding, std::vector<std::string>{}) << "the child holds the export's file";
    EXPECT_EQ(readBytes(folder.file("model.rwx")),
              readBytes(std::string(QUARNEL_FIXTURES) + "/complete-file.rwx"));
}

// Positions that share two of their three coordinates, so that only the
// third tells them apart, fill the weld's table to its capacity: every one
// must stay a vertex of its own, in probe runs of any length, and every
// later lookup must find its own.
std::vector<std::array<float, 3>> differingIn(int coordinate, std::size_t count) {
    std::vector<std::array<float, 3>> positions;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<float, 3> position{-1.5f, 2.25f, 1000.5f};
        position[static_cast<std::size_t>(coordinate)] = static_cast<float>(i) / 4 - 2000;
        positions.push_back(position);
    }
    return positions;
}

// Positions that the weld's present hash sends to its index's last eight
// buckets: one probe run of them all, wrapping around past the index's end.
// (A different hash only takes away the wrap-around, not the check.)
std::vector<std::array<float, 3>> crowdingTheIndexEnd(std::size_t count) {
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    const auto bucketOf = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        std::uint32_t hash = x * 0x9E3779B1u + y * 0x85EBCA77u + z * 0xC2B2AE3Du;
        hash ^= hash >> 15;
        hash *= 0x27D4EB2Fu;
        return hash >> 16;
    };
    std::vector<std::array<float, 3>> positions;
    for (std::uint32_t z = 1; positions.size() < count && z < (1u << 24); ++z) {
        if (bucketOf(bits(-1.5f), bits(2.25f), bits(static_cast<float>(z))) >= 65536 - 8)
            positions.push_back({-1.5f, 2.25f, static_cast<float>(z)});
    }
    return positions;
}

// Exports the positions over two layers and reads the file back: the last
// block must list each position once, in order, and every triangle must
// name its own corners.
void expectEachPositionAVertex(const LoadedModule &module, const TemporaryFolder &folder,
                               const std::vector<std::array<float, 3>> &positions) {
    constexpr std::size_t kLayerCorners = 19998;
    scenarios::Patch patch;
    for (const auto &position : positions)
        patch.vertices.insert(patch.vertices.end(), position.begin(), position.end());
    // Layer 0 meets the positions in order; layer 1 meets the rest, then
    // looks the first ones up again, last first.
    const auto count = static_cast<std::int32_t>(positions.size());
    const std::int32_t inLayer0 = std::min<std::int32_t>(count, kLayerCorners) / 3 * 3;
    scenarios::Patch layer0 = patch, layer1 = patch;
    for (std::int32_t i = 0; i < inLayer0; ++i) layer0.triangles.push_back(i);
    for (std::int32_t i = inLayer0; i < count; ++i) layer1.triangles.push_back(i);
    for (std::int32_t i = inLayer0 - 1; i >= 0 && layer1.triangles.size() < kLayerCorners; --i)
        layer1.triangles.push_back(i);
    layer1.triangles.resize(layer1.triangles.size() / 3 * 3);

    scenarios::Run run(module.api(), folder.path());
    ASSERT_EQ(run.beginExport("colliding.rwx"), 1);
    run.layer(0, {layer0});
    run.layer(1, {layer1});
    EXPECT_EQ(run.endExport(), 0);
    std::string error;
    const auto model = reader::parseModel(readBytes(folder.file("colliding.rwx")), &error);
    ASSERT_TRUE(model.has_value()) << error;
    ASSERT_EQ(model->prototypes.size(), 2u);
    const std::vector<reader::Vertex> &vertices = model->prototypes[1].vertices;
    ASSERT_EQ(vertices.size(), positions.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        for (std::size_t k = 0; k < 3; ++k)
            ASSERT_EQ(checkFixed4(vertices[v].text[k], positions[v][k]), "") << "vertex " << v + 1;
    for (const auto &[layer, indices] : {std::pair{0, &layer0.triangles}, std::pair{1, &layer1.triangles}}) {
        std::vector<reader::Triangle> expected;
        for (std::size_t i = 0; i < indices->size(); i += 3)
            expected.push_back({(*indices)[i] + 1, (*indices)[i + 1] + 1, (*indices)[i + 2] + 1});
        EXPECT_TRUE(model->prototypes[static_cast<std::size_t>(layer)].triangles == expected)
            << "layer " << layer;
    }
}

TEST(Weld, PositionsThatDifferInOneCoordinateStayApart) {
    constexpr std::size_t kCapacity = 19999;
    const struct {
        const char *what;
        std::vector<std::array<float, 3>> positions;
    } cases[] = {
        {"x alone differs", differingIn(0, kCapacity)},
        {"y alone differs", differingIn(1, kCapacity)},
        {"z alone differs", differingIn(2, kCapacity)},
        {"one run past the index's end", crowdingTheIndexEnd(1500)},
    };
    TemporaryFolder folder;
    LoadedModule module;
    for (const auto &[what, positions] : cases) {
        SCOPED_TRACE(what);
        ASSERT_GT(positions.size(), 1000u);
        expectEachPositionAVertex(module, folder, positions);
    }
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
        TemporaryFolder folder;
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
    TemporaryFolder folder;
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
