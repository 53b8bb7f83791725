// Runs a piece of work in a child process of its own under a memory limit
// and a time limit, and brings back the bytes it produces. A damaged or
// hostile input can then make the work hang, exhaust its memory or crash
// without taking the caller with it: each of those comes back as what it
// was. The child is a fork of the caller, so it starts with everything the
// caller has loaded (a module, its state) as its own copy; several can run
// at once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quarnel::host {

struct Limits {
    // Address space the child may take beyond what it holds when it starts;
    // 0: no limit.
    std::uint64_t memoryBytes = 0;
    // Wall-clock seconds before the child is killed; 0: no limit.
    double seconds = 0;
};

enum class RunEnd {
    finished,     // the work returned; `bytes` holds what it returned
    outOfMemory,  // the work needed more memory than the limit allows
    timedOut,     // the work was still running at the time limit and was killed
    interrupted,  // the child was ended by SIGINT, SIGTERM or SIGHUP
    crashed,      // the child ended some other way (a signal, an exception, exit)
};

struct IsolatedRun {
    RunEnd end = RunEnd::crashed;
    std::string bytes;
    std::string how;  // for a crash or an interruption: the signal or exit status, in words
    double seconds = 0;
    std::uint64_t peakResidentBytes = 0;  // the child's largest resident set
};

// One worker process in flight. A caller that runs several at once polls
// their descriptors together, calls collect() on each that is ready and
// finish() on each whose output has ended or whose time is up.
class IsolatedWorker {
  public:
    // Starts `work` in a child process. The child ends with _exit: it runs
    // no exit handlers of the caller's and flushes none of its streams, so
    // the caller's state stays the caller's.
    IsolatedWorker(const Limits &limits, const std::function<std::string()> &work);
    IsolatedWorker(const IsolatedWorker &) = delete;
    IsolatedWorker &operator=(const IsolatedWorker &) = delete;
    ~IsolatedWorker();

    // The read end of the worker's pipe, for poll(); -1 once it has ended.
    int descriptor() const { return descriptor_; }
    // Milliseconds until the time limit, for poll(): -1 without a limit.
    int millisecondsLeft() const;
    // Reads what the worker has sent; false once its output has ended.
    bool collect();
    // Waits for the worker to end, killing it first when it is past its
    // time limit, and says how it ended.
    IsolatedRun finish();

  private:
    Limits limits_;
    std::chrono::steady_clock::time_point start_;
    pid_t child_ = -1;
    int descriptor_ = -1;
    std::string bytes_;
    std::string startFault_;  // why the worker could not be started
};

// Runs `work` in a worker process and waits for it.
IsolatedRun runIsolated(const Limits &limits, const std::function<std::string()> &work);

// Half the machine's memory, at most 4 GiB: room for any model the module
// can take, with the rest of the machine left alone.
std::uint64_t defaultMemoryLimit();

}  // namespace quarnel::host
