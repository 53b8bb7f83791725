// Work run in worker processes under limits: each way a worker can end
// comes back as what it was, and workers run side by side.
#include "host/isolated_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "cleanup/pending_file.h"
#include "tests/support/temporary_folder.h"

namespace quarnel::host {
namespace {

TEST(IsolatedRun, BringsBackWhatTheWorkReturns) {
    const IsolatedRun run = runIsolated({64u << 20, 10}, [] { return std::string(200000, 'x') + "end"; });
    EXPECT_EQ(run.end, RunEnd::finished) << run.how;
    EXPECT_EQ(run.bytes, std::string(200000, 'x') + "end");
}

TEST(IsolatedRun, KillsWorkThatOutlivesItsTimeLimit) {
    const IsolatedRun run = runIsolated({0, 0.3}, [] {
        for (;;) pause();
        return std::string();
    });
    EXPECT_EQ(run.end, RunEnd::timedOut);
    EXPECT_GE(run.seconds, 0.3);
}

TEST(IsolatedRun, StopsWorkAtItsMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's operator new ends the process on a failed allocation";
#endif
    // Valgrind preloads its own operator new, which cannot throw either.
    if (const char *preload = std::getenv("LD_PRELOAD");
        preload != nullptr && std::strstr(preload, "vgpreload"))
        GTEST_SKIP() << "valgrind's operator new ends the process on a failed allocation";
    const IsolatedRun run = runIsolated({64u << 20, 10}, [] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 1000; ++i) blocks.emplace_back(new char[1 << 20]());
        return std::string("never");
    });
    EXPECT_EQ(run.end, RunEnd::outOfMemory);
    EXPECT_EQ(run.bytes, "");
}

TEST(IsolatedRun, TellsACrashApartFromTheRest) {
    const IsolatedRun run = runIsolated({0, 10}, [] {
        std::abort();
        return std::string("never");
    });
    EXPECT_EQ(run.end, RunEnd::crashed);
    EXPECT_NE(run.how.find("killed by signal 6"), std::string::npos) << run.how;
}

TEST(IsolatedRun, AWorkerEndedByASignalIsInterruptedAndLeavesTheCallersFiles) {
    // A temporary file of the caller's, to be removed if a signal ends the
    // caller: a worker that a signal ends alone is no reason to.
    const quarnel::testing::TemporaryFolder folder;
    std::string path = folder.file("pending");
    cleanup::PendingFile pending;
    const int descriptor =
        pending.create(&path, [](char *name) { return open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644); });
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    for (const int caught : {SIGINT, SIGTERM, SIGHUP}) {
        const IsolatedRun run = runIsolated({0, 10}, [&] {
            raise(caught);
            return std::string("never");
        });
        EXPECT_EQ(run.end, RunEnd::interrupted) << caught;
        EXPECT_NE(run.how.find("killed by signal " + std::to_string(caught)), std::string::npos) << run.how;
        EXPECT_TRUE(std::filesystem::exists(path)) << caught;
    }
}

// Workers are forked while other threads make temporary files. A signal
// that reaches a worker before it has let go of the tool's handler would
// have the handler wait for those threads, which the worker does not have:
// a worker that never ends.
TEST(IsolatedRun, AWorkerForkedWhileAFileIsBeingMadeEndsByASignalAtOnce) {
    const quarnel::testing::TemporaryFolder folder;
    int entered[2], proceed[2];
    ASSERT_EQ(pipe(entered), 0);
    ASSERT_EQ(pipe(proceed), 0);
    std::thread maker([&] {
        std::string path = folder.file("being-made");
        cleanup::PendingFile pending;
        const int descriptor = pending.create(&path, [&](char *name) {
            char byte = 'e';
            if (write(entered[1], &byte, 1) != 1 || read(proceed[0], &byte, 1) != 1) return -1;
            return open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        });
        if (descriptor >= 0) close(descriptor);
    });
    char byte = 0;
    ASSERT_EQ(read(entered[0], &byte, 1), 1);
    const pid_t child = cleanup::forkWithoutCleanup();
    if (child == 0) {
        raise(SIGTERM);
        _exit(0);
    }
    // A hang shows as a child still there after ten seconds.
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 1000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++wait) usleep(10000);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_NE(ended, 0) << "the child hung in the handler";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(write(proceed[1], "p", 1), 1);
    maker.join();
    for (const int end : {entered[0], entered[1], proceed[0], proceed[1]}) close(end);
}

TEST(IsolatedRun, RunsWorkersSideBySide) {
    // Each worker waits a little, so that both are in flight together.
    std::vector<std::unique_ptr<IsolatedWorker>> workers;
    for (const char *name : {"first", "second"})
        workers.push_back(std::make_unique<IsolatedWorker>(Limits{0, 10}, [name] {
            usleep(100000);
            return std::string(name);
        }));
    std::vector<pollfd> ready;
    std::vector<IsolatedWorker *> polled;
    for (;;) {
        ready.clear();
        polled.clear();
        for (const auto &worker : workers) {
            if (worker->descriptor() < 0) continue;
            ready.push_back({worker->descriptor(), POLLIN, 0});
            polled.push_back(worker.get());
        }
        if (ready.empty()) break;
        ASSERT_GT(poll(ready.data(), ready.size(), 5000), 0);
        for (std::size_t i = 0; i < ready.size(); ++i)
            if (ready[i].revents != 0) polled[i]->collect();
    }
    EXPECT_EQ(workers[0]->finish().bytes, "first");
    EXPECT_EQ(workers[1]->finish().bytes, "second");
}

}  // namespace
}  // namespace quarnel::host
