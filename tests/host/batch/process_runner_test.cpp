// Child processes that exit, crash, hang, leave children behind and flood
// their output, each turned into its file's Outcome.
#include "host/batch/process_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quarnel::host::batch {
namespace {
namespace fs = std::filesystem;

// Runs the test's helper program with these arguments after it; the timeout is in seconds.
ProcessCommand child(std::vector<std::string> arguments, double timeout = 30) {
    arguments.insert(arguments.begin(), QUARNEL_BATCH_TEST_CHILD);
    return {arguments, timeout};
}

// Whether the process is gone (or left only as a zombie for its new parent).
bool gone(pid_t pid) {
    // The third field of /proc/<pid>/stat is the state; an unreadable file means the pid no longer
    // exists, and Z or X mean it has ended but has not been reaped.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return true;
    return state == "Z" || state == "X";
}

TEST(ProcessJob, MapsExitCodesAndSignalsToOutcomes) {
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the new folder's path.
    std::string pattern = (fs::temp_directory_path() / "quarnel-batch-runner-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const Job written{"in.obj", pattern + "/out.rwx"};
    // 27 bytes, the size checked at the end; even a file that is not a model lets exit code 0
    // count as ok.
    std::ofstream(written.output) << "not a model file, but there";
    // Never created: with it, exit codes 0 and 1 turn into kExitNoOutput, while a failing code
    // keeps its own.
    const Job missing{"in.obj", pattern + "/missing.rwx"};
    const struct {
        std::vector<std::string> arguments;
        // A reference, so every case names one of the two jobs above.
        const Job &job;
        Status status;
        int exitCode;
        std::string reason;
    } cases[] = {
        {{"exit", "0", "all good"}, written, Status::ok, 0, ""},
        {{"exit", "1", "tool: error: the module left 3 triangles out"},
         written,
         Status::incomplete,
         1,
         "the module left 3 triangles out"},
        {{"exit", "3", "tool: error: cannot read in.obj: bad header"},
         written,
         Status::failed,
         3,
         "cannot read in.obj: bad header"},
        {{"exit", "4", "no error prefix here"}, missing, Status::failed, 4, "no error prefix here"},
        {{"signal", std::to_string(SIGSEGV)},
         written,
         Status::failed,
         128 + SIGSEGV,
         "crashed: SIGSEGV (Segmentation fault)"},
        {{"signal", std::to_string(SIGABRT)},
         missing,
         Status::failed,
         128 + SIGABRT,
         "crashed: SIGABRT (Aborted)"},
        {{"flood", "3000000"}, missing, Status::failed, 3, "the reason after the flood"},
        // A claim of success or of a partial file, without the file.
        {{"exit", "0", "all good"},
         missing,
         Status::failed,
         kExitNoOutput,
         "ended with exit code 0 but left no " + missing.output + ": all good"},
        {{"exit", "1", "tool: warning: some left out"},
         missing,
         Status::failed,
         kExitNoOutput,
         "ended with exit code 1 but left no " + missing.output + ": tool: warning: some left out"},
    };
    for (const auto &[arguments, job, status, exitCode, reason] : cases) {
        const Outcome outcome = runProcessJob(child(arguments), job);
        // Every case has at least two arguments, so arguments[1] identifies the case in a failure
        // message.
        EXPECT_EQ(outcome.status, status) << arguments.front() << " " << arguments[1];
        EXPECT_EQ(outcome.exitCode, exitCode) << arguments.front() << " " << arguments[1];
        EXPECT_EQ(outcome.reason, reason) << arguments.front() << " " << arguments[1];
    }
    // The outcome's bytes is the output file's size, 27 for the text written above.
    EXPECT_EQ(runProcessJob(child({"exit", "0", ""}), written).bytes, 27u);
    fs::remove_all(pattern);
}

TEST(ProcessJob, ProgramThatCannotStartIsThatFilesFailure) {
    // No child runs at all, yet the result is an ordinary failed Outcome whose reason carries the
    // system's error text.
    const Outcome outcome = runProcessJob({{"/nonexistent/tool", "{in}"}, 5}, {"in.obj", "out.rwx"});
    EXPECT_EQ(outcome.status, Status::failed);
    EXPECT_EQ(outcome.exitCode, kExitNotStarted);
    EXPECT_EQ(outcome.reason, "cannot start /nonexistent/tool: No such file or directory");
}

TEST(ProcessJob, TimeLimitKillsTheChildAndEverythingItStarted) {
    std::string pattern = (fs::temp_directory_path() / "quarnel-batch-runner-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string pidFile = pattern + "/grandchild.pid";

    // Three ways of hanging, the last through a grandchild that records its pid in pidFile.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"hang"}, {"hang-silently"}, {"grandchild", pidFile, "hang"}}) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = runProcessJob(child(arguments, 0.5), {"in.obj", "out.rwx"});
        // The runner must wait out the whole limit, never returning before 500 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
            << arguments.front();
        EXPECT_EQ(outcome.status, Status::failed) << arguments.front();
        EXPECT_EQ(outcome.exitCode, kExitTimedOut) << arguments.front();
        EXPECT_EQ(outcome.reason, "timed out after 0.5 s") << arguments.front();
    }
    // Only the third case wrote pidFile; that grandchild must be gone along with the child it
    // outlived.
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // Polls up to 100 times, 50 ms apart, so the grandchild gets about 5 s to disappear.
    for (int wait = 0; wait < 100 && !gone(grandchild); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone(grandchild));
    fs::remove_all(pattern);
}

// A child that exits while something it started still holds its output
// open is finished when the child is, not when the output closes.
TEST(ProcessJob, EndsWithTheChildNotWithItsOutput) {
    std::string pattern = (fs::temp_directory_path() / "quarnel-batch-runner-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string pidFile = pattern + "/grandchild.pid";
    // Pre-written so that a normal exit can count as ok.
    std::ofstream(pattern + "/out.rwx") << "written";
    const Outcome outcome =
        runProcessJob(child({"grandchild", pidFile, "exit"}, 20), {"in.obj", pattern + "/out.rwx"});
    EXPECT_EQ(outcome.status, Status::ok) << outcome.reason;
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // The grandchild is expected to end afterwards too, within the same 5 s poll.
    for (int wait = 0; wait < 100 && !gone(grandchild); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone(grandchild));
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace quarnel::host::batch
