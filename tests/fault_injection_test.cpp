// Exports that meet failing files. The writer's file seam makes any chosen
// open, write or close fail, or lets the disk fill up after a given number
// of bytes; the tests run as root, for whom a read-only file or folder does
// not refuse anything, so a refused open and a file made unwritable during
// the export are injected through the seam too. Paths that the system
// refuses even to root (a full device, a folder, a missing folder, names and
// paths too long) go to the loaded module through its exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "quarnel.h"
#include "rwx/file_system.h"
#include "tests/scenarios/scenarios.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"

namespace quarnel::testing {
namespace {

namespace fs = std::filesystem;

// The module's objects linked into this test, which the seam reaches.
const scenarios::ModuleApi kInProcess{MRBeginExport, MRBeginLayer, MRExportPatch, MREndLayer, MREndExport};

struct ExportResult {
    std::int32_t begin;
    std::int32_t end;
};

// Three layers of grids: about a megabyte of text, which the writer hands
// to the file in several writes.
ExportResult representativeExport(const scenarios::ModuleApi &api, const std::string &path) {
    scenarios::Run run(api, fs::path(path).parent_path().string());
    const std::int32_t begin = run.beginExportAt(path);
    run.layer(0, {scenarios::grid(80, 40, 0, 0, 0)});
    run.layer(1, {scenarios::grid(80, 40, 0.5f, 0, 1), scenarios::unitSquare()});
    run.layer(2, {scenarios::grid(60, 50, -30.25f, 7, 2)});
    return {begin, run.endExport()};
}

ExportResult unitSquareExport(const scenarios::ModuleApi &api, const std::string &path) {
    scenarios::Run run(api, fs::path(path).parent_path().string());
    const std::int32_t begin = run.beginExportAt(path);
    run.layer(0, {scenarios::unitSquare()});
    return {begin, run.endExport()};
}

std::string fixture(const std::string &name) { return readBytes(std::string(QUARNEL_FIXTURES) + "/" + name); }

// Counts the seam's calls and fails the one numbered failAt (from 1), or
// lets writes through only while `room` bytes are left.
struct Seam {
    rwx::FileOperations stdio = rwx::fileOperations();
    int failAt = 0;
    std::size_t room = SIZE_MAX;
    int calls = 0;
    int writes = 0;
    bool failed = false;
    int writesAfterFailure = 0;
};

Seam *seam = nullptr;

void *seamOpen(const char *path) {
    if (++seam->calls == seam->failAt) {
        seam->failed = true;
        return nullptr;
    }
    return seam->stdio.open(path);
}

bool seamWrite(void *file, const char *bytes, std::size_t length) {
    ++seam->writes;
    if (seam->failed) ++seam->writesAfterFailure;
    // A failing write gets half of its bytes out, as on a disk that fills.
    if (++seam->calls == seam->failAt) {
        seam->failed = true;
        seam->stdio.write(file, bytes, length / 2);
        return false;
    }
    const std::size_t fits = std::min(length, seam->room);
    seam->room -= fits;
    if (!seam->stdio.write(file, bytes, fits)) return false;
    if (fits < length) seam->failed = true;
    return fits == length;
}

bool seamClose(void *file) {
    const bool closed = seam->stdio.close(file);
    if (++seam->calls == seam->failAt) {
        seam->failed = true;
        return false;
    }
    return closed;
}

// Installs a seam for its lifetime and restores the C library's operations.
class InjectedFaults {
  public:
    explicit InjectedFaults(Seam &faults) {
        static constexpr rwx::FileOperations kOperations{seamOpen, seamWrite, seamClose};
        seam = &faults;
        rwx::setFileOperations(&kOperations);
    }
    ~InjectedFaults() {
        rwx::setFileOperations(nullptr);
        seam = nullptr;
    }
    InjectedFaults(const InjectedFaults &) = delete;
    InjectedFaults &operator=(const InjectedFaults &) = delete;
};

struct CleanRun {
    std::string bytes;
    int calls;
};

CleanRun cleanRepresentativeExport(const TemporaryFolder &folder) {
    Seam counting;
    const std::string path = folder.file("clean.rwx");
    {
        InjectedFaults faults(counting);
        const ExportResult result = representativeExport(kInProcess, path);
        EXPECT_EQ(result.begin, QUARNEL_EXPORT_OPENED);
        EXPECT_EQ(result.end, QUARNEL_EXPORT_COMPLETE);
    }
    // The sweep below means something only if the file takes several writes.
    EXPECT_GE(counting.writes, 4);
    return {readBytes(path), counting.calls};
}

TEST(FileFaults, EveryFailingCallGivesMinusOneAndKeepsACleanPrefix) {
    TemporaryFolder folder;
    const CleanRun clean = cleanRepresentativeExport(folder);
    ASSERT_GT(clean.bytes.size(), 0u);

    for (int failAt = 1; failAt <= clean.calls; ++failAt) {
        SCOPED_TRACE("failing call " + std::to_string(failAt) + " of " + std::to_string(clean.calls));
        const std::string path = folder.file("faulted.rwx");
        // What the open would have emptied: a refused open must leave it.
        writeBytes(path, "an earlier model");
        Seam faults{.failAt = failAt};
        ExportResult result;
        {
            InjectedFaults injected(faults);
            result = representativeExport(kInProcess, path);
        }
        EXPECT_EQ(result.end, QUARNEL_EXPORT_FAILED);
        EXPECT_EQ(faults.writesAfterFailure, 0) << "written to after a failed write";
        const std::string bytes = readBytes(path);
        if (failAt == 1) {
            EXPECT_EQ(result.begin, QUARNEL_EXPORT_NOT_OPENED);
            EXPECT_EQ(bytes, "an earlier model");
        } else if (failAt == clean.calls) {
            EXPECT_EQ(result.begin, QUARNEL_EXPORT_OPENED);
            EXPECT_TRUE(bytes == clean.bytes) << "the close failed after every byte was written";
        } else {
            EXPECT_EQ(result.begin, QUARNEL_EXPORT_OPENED);
            EXPECT_LT(bytes.size(), clean.bytes.size());
            EXPECT_TRUE(clean.bytes.starts_with(bytes)) << "not a prefix of the whole model";
        }
        // The fault does not outlive its export.
        const ExportResult next = representativeExport(kInProcess, folder.file("next.rwx"));
        EXPECT_EQ(next.end, QUARNEL_EXPORT_COMPLETE);
        EXPECT_TRUE(readBytes(folder.file("next.rwx")) == clean.bytes);
    }
}

TEST(FileFaults, FillingDiskKeepsEveryByteThatFits) {
    TemporaryFolder folder;
    const CleanRun clean = cleanRepresentativeExport(folder);
    const std::size_t size = clean.bytes.size();
    const std::size_t buffer = 256 * 1024;
    for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{150}, buffer - 1, buffer, buffer + 1,
                             size / 2, size - 9, size - 8, size - 1, size, size + 1}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size) + " bytes");
        const std::string path = folder.file("filling.rwx");
        Seam disk{.room = room};
        ExportResult result;
        {
            InjectedFaults injected(disk);
            result = representativeExport(kInProcess, path);
        }
        EXPECT_EQ(result.begin, QUARNEL_EXPORT_OPENED);
        EXPECT_EQ(result.end, room < size ? QUARNEL_EXPORT_FAILED : QUARNEL_EXPORT_COMPLETE);
        EXPECT_TRUE(readBytes(path) == clean.bytes.substr(0, std::min(room, size)));
    }
}

// Paths that no one may open, root included. Each refuses the export at its
// start, creates nothing, leaves what is there as it was, and leaves the
// module ready for the next export.
TEST(RefusedPaths, ExportIsRefusedAndTheNextOneWorks) {
    TemporaryFolder folder;
    writeBytes(folder.file("a-file"), "kept");
    const std::string tooLongName = folder.file(std::string(NAME_MAX + 1, 'n') + ".rwx");
    std::string tooLongPath = folder.path();
    while (tooLongPath.size() <= PATH_MAX) tooLongPath += "/d";
    tooLongPath += "/x.rwx";
    const struct {
        const char *what;
        std::string path;
    } refused[] = {
        {"a folder", folder.path()},
        {"a file in a missing folder", folder.file("missing/x.rwx")},
        {"a file where a folder should be", folder.file("a-file/x.rwx")},
        {"a name longer than NAME_MAX", tooLongName},
        {"a path longer than PATH_MAX", tooLongPath},
        {"an empty path", ""},
    };

    LoadedModule module;
    for (const auto &[what, path] : refused) {
        SCOPED_TRACE(what);
        const ExportResult result = unitSquareExport(module.api(), path);
        EXPECT_EQ(result.begin, QUARNEL_EXPORT_NOT_OPENED);
        EXPECT_EQ(result.end, QUARNEL_EXPORT_FAILED);
        EXPECT_TRUE(fs::is_directory(folder.path()));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(readBytes(folder.file("a-file")), "kept");

        const ExportResult next = unitSquareExport(module.api(), folder.file("next.rwx"));
        EXPECT_EQ(next.end, QUARNEL_EXPORT_COMPLETE);
        EXPECT_TRUE(readBytes(folder.file("next.rwx")) == fixture("complete-file.rwx"));
        fs::remove(folder.file("next.rwx"));
    }
}

// /dev/full opens but refuses every write with ENOSPC.
TEST(RefusedPaths, FullDeviceGivesMinusOne) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    TemporaryFolder folder;
    LoadedModule module;
    for (const auto &build : {unitSquareExport, representativeExport}) {
        const ExportResult result = build(module.api(), "/dev/full");
        EXPECT_EQ(result.begin, QUARNEL_EXPORT_OPENED);
        EXPECT_EQ(result.end, QUARNEL_EXPORT_FAILED);
    }
    const ExportResult next = unitSquareExport(module.api(), folder.file("next.rwx"));
    EXPECT_EQ(next.end, QUARNEL_EXPORT_COMPLETE);
    EXPECT_TRUE(readBytes(folder.file("next.rwx")) == fixture("complete-file.rwx"));
}

// A file removed while it is being written lives on until it is closed, so
// the module writes the whole model and rightly reports success: another
// name for the same file, made before the removal, holds all of it.
TEST(RemovedFile, WholeModelReachesTheFileThatWasOpen) {
    TemporaryFolder folder;
    LoadedModule module;
    scenarios::Run run(module.api(), folder.path());
    ASSERT_EQ(run.beginExport("removed.rwx"), QUARNEL_EXPORT_OPENED);
    fs::create_hard_link(folder.file("removed.rwx"), folder.file("kept.rwx"));
    fs::remove(folder.file("removed.rwx"));
    run.layer(0, {scenarios::unitSquare()});
    EXPECT_EQ(run.endExport(), QUARNEL_EXPORT_COMPLETE);
    EXPECT_EQ(run.failures(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder.file("removed.rwx")));
    EXPECT_TRUE(readBytes(folder.file("kept.rwx")) == fixture("complete-file.rwx"));
}

}  // namespace
}  // namespace quarnel::testing
