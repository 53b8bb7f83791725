#include "host/isolated_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "cleanup/pending_file.h"

namespace quarnel::host {
namespace {

// The first byte a child writes says how its work ended.
constexpr char kReturned = 'R';
constexpr char kOutOfMemory = 'M';
// Exit status of a child whose allocation failed under the limit.
constexpr int kOutOfMemoryStatus = 86;

int reportDescriptor = -1;

void writeAll(int descriptor, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(descriptor, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Called by operator new when an allocation fails: under the limit that is
// the limit reached. Leaving at once keeps the work from catching
// std::bad_alloc and reporting it as something else.
void onAllocationFailure() {
    writeAll(reportDescriptor, &kOutOfMemory, 1);
    _exit(kOutOfMemoryStatus);
}

std::uint64_t addressSpaceInUse() {
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
    return std::uint64_t{pages} * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void runChild(int descriptor, pid_t parent, const Limits &limits,
                           const std::function<std::string()> &work) {
    reportDescriptor = descriptor;
    // A worker lives no longer than the tool: killed by a signal, the tool
    // can no longer enforce the time limit, and a hung import would run on.
    // (The kernel watches the thread that forked, which waits for the
    // worker to its end.)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    // Workers are started from several threads: one forked while another's
    // pipe is being made would keep that pipe's writing end open, so a
    // finished worker's end would not be seen until this one ends (a hang:
    // its time limit), and it would be taken for timed out. Nothing here
    // needs the caller's other descriptors.
    close_range(3, static_cast<unsigned>(descriptor) - 1, 0);
    close_range(static_cast<unsigned>(descriptor) + 1, ~0U, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (limits.memoryBytes > 0) {
        // A limit past what the system counts is none, never one wrapped
        // around to less than the worker holds.
        const std::uint64_t inUse = addressSpaceInUse();
        const rlim_t most =
            limits.memoryBytes >= RLIM_INFINITY - inUse ? RLIM_INFINITY : inUse + limits.memoryBytes;
        const rlimit memory{most, most};
        setrlimit(RLIMIT_AS, &memory);
    }
    std::set_new_handler(onAllocationFailure);
    std::string message;
    try {
        message = kReturned + work();
    } catch (const std::bad_alloc &) {
        onAllocationFailure();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quarnel-export: worker: %s\n", error.what());
        _exit(1);
    }
    writeAll(descriptor, message.data(), message.size());
    _exit(0);
}

std::string describeStatus(int status) {
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended with status " + std::to_string(status);
}

}  // namespace

IsolatedWorker::IsolatedWorker(const Limits &limits, const std::function<std::string()> &work)
    : limits_(limits), start_(std::chrono::steady_clock::now()) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        startFault_ = std::string("cannot start a worker: ") + std::strerror(errno);
        return;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    // The caller's temporary files are the caller's to remove: a worker
    // that a signal ends alone leaves them.
    child_ = cleanup::forkWithoutCleanup();
    if (child_ < 0) {
        startFault_ = std::string("cannot start a worker: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (child_ == 0) {
        close(ends[0]);
        runChild(ends[1], parent, limits, work);
    }
    close(ends[1]);
    descriptor_ = ends[0];
}

IsolatedWorker::~IsolatedWorker() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        finish();
    }
    if (descriptor_ >= 0) close(descriptor_);
}

int IsolatedWorker::millisecondsLeft() const {
    if (limits_.seconds <= 0) return -1;
    const double left =
        limits_.seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
}

bool IsolatedWorker::collect() {
    if (descriptor_ < 0) return false;
    char buffer[65536];
    const ssize_t n = read(descriptor_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        close(descriptor_);
        descriptor_ = -1;
        return false;
    }
    bytes_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

IsolatedRun IsolatedWorker::finish() {
    IsolatedRun run;
    if (child_ < 0) {
        run.how = startFault_;
        return run;
    }
    const bool timedOut = descriptor_ >= 0 && millisecondsLeft() == 0;
    if (timedOut) kill(child_, SIGKILL);
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    child_ = -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    run.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    if (timedOut) {
        run.end = RunEnd::timedOut;
    } else if (!bytes_.empty() && bytes_.front() == kOutOfMemory) {
        run.end = RunEnd::outOfMemory;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !bytes_.empty() &&
               bytes_.front() == kReturned) {
        run.end = RunEnd::finished;
        run.bytes = bytes_.substr(1);
    } else {
        const bool interrupted = WIFSIGNALED(status) && cleanup::isEndingSignal(WTERMSIG(status));
        run.end = interrupted ? RunEnd::interrupted : RunEnd::crashed;
        run.how = describeStatus(status);
    }
    return run;
}

IsolatedRun runIsolated(const Limits &limits, const std::function<std::string()> &work) {
    IsolatedWorker worker(limits, work);
    while (worker.descriptor() >= 0) {
        const int wait = worker.millisecondsLeft();
        if (wait == 0) break;
        pollfd ready{worker.descriptor(), POLLIN, 0};
        const int polled = poll(&ready, 1, wait);
        if (polled > 0 && !worker.collect()) break;
    }
    return worker.finish();
}

std::uint64_t defaultMemoryLimit() {
    const std::uint64_t machine = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                                  static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t most = std::uint64_t{4} << 30;
    return machine / 2 < most ? machine / 2 : most;
}

}  // namespace quarnel::host
