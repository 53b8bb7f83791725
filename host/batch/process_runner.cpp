/*
 * Runs one job as a child process. Arguments have {in} and {out} substituted. The child is spawned
 * in its own process group, with standard input from /dev/null and standard output and error both
 * going into one non-blocking pipe. waitFor reads that pipe while watching for the child's exit or
 * the deadline. The exit status then decides the Outcome: a timeout, a signal, a code of 2 or
 * more, or a missing output is a failure; 0 is ok and 1 is incomplete, both measured by reading
 * the output back.
 */
#include "host/batch/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "reader/rwx_reader.h"

extern char **environ;

namespace quarnel::host::batch {
namespace {

// Once the kept text passes twice this many bytes, it is trimmed back to this many, so a trim
// happens at most once per 64 KiB read.
constexpr std::size_t kKeptOutput = 64 * 1024;

std::string substituted(std::string argument, const Job &job) {
    // Every occurrence of {in} and then of {out} is replaced, so "-o={out}" becomes "-o=" followed
    // by the job's output path.
    for (const auto &[key, value] :
         {std::pair<std::string, std::string>{"{in}", job.input}, {"{out}", job.output}})
        for (std::size_t at; (at = argument.find(key)) != std::string::npos;)
            argument.replace(at, key.size(), value);
    return argument;
}

// Owns one file descriptor, where -1 means none, and closes it on reset or destruction; copying is
// deleted so that a descriptor is not closed twice.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// The tool's first error says what went wrong; its warnings say why, so they
// follow it. A program that says neither is quoted by its last line.
std::string reasonFrom(const std::string &printed) {
    std::string last;
    std::string firstError;
    std::string warnings;
    std::size_t begin = 0;
    while (begin < printed.size()) {
        std::size_t end = printed.find('\n', begin);
        if (end == std::string::npos) end = printed.size();
        const std::string line = printed.substr(begin, end - begin);
        if (!line.empty()) last = line;
        // Only the first line containing "error: " counts, and only its text after the marker (7
        // is the marker's length), even when a prefix comes before it.
        if (const std::size_t at = line.find("error: "); at != std::string::npos && firstError.empty())
            firstError = line.substr(at + 7);
        if (const std::size_t at = line.find("warning: "); at != std::string::npos)
            warnings += "; " + line.substr(at);
        begin = end + 1;
    }
    // Without an error line the warnings are dropped and the last non-empty line is the reason;
    // empty output gives an empty reason.
    return firstError.empty() ? last : firstError + warnings;
}

std::string secondsText(double seconds) {
    char text[32];
    // %g drops trailing zeros, so 60 prints as "60" and 1.5 as "1.5".
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string signalText(int signal) {
    const char *abbreviation = sigabbrev_np(signal);
    const char *description = sigdescr_np(signal);
    // Signal 9 gives "SIGKILL" followed by its description in parentheses; an unknown number gives
    // "signal N".
    std::string text =
        abbreviation != nullptr ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal);
    if (description != nullptr) text += " (" + std::string(description) + ")";
    return text;
}

enum class Read { some, nothingNow, ended };

// Keeps the last part of what the child prints.
Read readSome(int output, std::string *printed) {
    char buffer[4096];
    const ssize_t n = read(output, buffer, sizeof buffer);
    if (n > 0) {
        printed->append(buffer, static_cast<std::size_t>(n));
        if (printed->size() > 2 * kKeptOutput) printed->erase(0, printed->size() - kKeptOutput);
        return Read::some;
    }
    // EINTR, or EAGAIN when the non-blocking pipe is empty for now, leaves the output open; 0,
    // meaning every writer has closed, or any other error ends it.
    return n < 0 && (errno == EINTR || errno == EAGAIN) ? Read::nothingNow : Read::ended;
}

struct Finished {
    int status = 0;
    bool timedOut = false;
};

// Reads the child's output until it exits or its time is up. The child is
// waited for through a pidfd, so that a child that closes its output early
// and one whose grandchildren keep the pipe open are both timed correctly;
// where the kernel has no pidfd (before Linux 5.3) the child is polled.
Finished waitFor(pid_t child, int output, double timeoutSeconds, std::string *printed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    Descriptor process(pidfd_open(child, 0));
    // With a pidfd, poll itself wakes when the child exits, so waits can be long; without one,
    // only waitpid sees the exit, so poll wakes every 20 ms to check.
    const long long longestWait = process.get() >= 0 ? 1000 : 20;
    Finished finished;
    bool outputOpen = true;
    bool exited = false;
    bool reaped = false;
    while (!exited) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            finished.timedOut = true;
            break;
        }
        // poll ignores a negative descriptor, so the output drops out once it has ended, and
        // without a pidfd the first entry is never watched.
        std::array<pollfd, 2> watched = {{{process.get(), POLLIN, 0}, {outputOpen ? output : -1, POLLIN, 0}}};
        // A poll failure other than an interrupt sleeps instead, so the loop cannot spin.
        if (poll(watched.data(), watched.size(),
                 static_cast<int>(std::min<long long>(left.count(), longestWait))) < 0 &&
            errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(longestWait));
        // revents is also set on hang-up, when read returns 0 and the output is marked ended.
        if (watched[1].revents != 0) outputOpen = readSome(output, printed) != Read::ended;
        if (process.get() >= 0)
            exited = watched[0].revents != 0;
        else
            exited = reaped = waitpid(child, &finished.status, WNOHANG) == child;
    }
    // What the child wrote before it ended is in the pipe still; the pipe is
    // not blocking, so one that something else holds open cannot stall this.
    if (!finished.timedOut)
        while (outputOpen && readSome(output, printed) == Read::some) {
        }
    // Once reaped, the child's number can be given to another process, so its group is not
    // signalled.
    if (reaped) return finished;
    // The group goes too, so that nothing the child started outlives the job.
    // The child is not yet reaped, so its number still names its group.
    kill(-child, SIGKILL);
    // Reaps the child; with a pidfd it has exited, or been killed above, but is not yet reaped.
    // Retried when interrupted.
    while (waitpid(child, &finished.status, 0) < 0 && errno == EINTR) {
    }
    return finished;
}

}  // namespace

Outcome runProcessJob(const ProcessCommand &command, const Job &job) {
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome;
    // Every failure returns through this, so seconds is set on each path.
    auto failWith = [&](int code, std::string reason) {
        outcome.status = Status::failed;
        outcome.exitCode = code;
        outcome.reason = std::move(reason);
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return outcome;
    };
    if (command.arguments.empty()) return failWith(kExitNotStarted, "no command to run");

    std::vector<std::string> arguments;
    for (const std::string &argument : command.arguments) arguments.push_back(substituted(argument, job));
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child, except where dup2 places the write end on
    // standard output and error, so the child holds no read end.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return failWith(kExitNotStarted, std::string("cannot make a pipe: ") + strerror(errno));
    Descriptor readEnd(pipeEnds[0]);
    // Non-blocking, so readSome reports nothing-now instead of waiting.
    fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
    Descriptor writeEnd(pipeEnds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a timeout kills whatever the child started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's group number equal to its own pid, which kill(-child) in waitFor
    // relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return failWith(kExitNotStarted, "cannot start " + arguments[0] + ": " + strerror(spawned));
    // The parent's copy of the write end is closed, so the pipe ends once the child, and whatever
    // it started, have closed theirs.
    writeEnd.reset();

    std::string printed;
    const Finished finished = waitFor(child, readEnd.get(), command.timeoutSeconds, &printed);
    if (finished.timedOut)
        return failWith(kExitTimedOut, "timed out after " + secondsText(command.timeoutSeconds) + " s");
    // A child killed by signal 11 fails with kExitSignalBase + 11.
    if (WIFSIGNALED(finished.status))
        return failWith(kExitSignalBase + WTERMSIG(finished.status),
                        "crashed: " + signalText(WTERMSIG(finished.status)));
    const int code = WEXITSTATUS(finished.status);
    // Codes 0 and 1 mean complete and incomplete; any code from 2 up is a failure passed on as the
    // file's exit code.
    if (code >= 2) return failWith(code, reasonFrom(printed));

    std::error_code failed;
    // Even a clean exit must leave a regular file: a child that exits 0 without writing fails with
    // kExitNoOutput.
    if (!std::filesystem::is_regular_file(job.output, failed))
        return failWith(kExitNoOutput, "ended with exit code " + std::to_string(code) + " but left no " +
                                           job.output + (printed.empty() ? "" : ": " + reasonFrom(printed)));
    outcome.status = code == 0 ? Status::ok : Status::incomplete;
    outcome.exitCode = code;
    if (code == 1) outcome.reason = reasonFrom(printed);
    measureOutput(job.output, &outcome);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

// Bytes come from the file's size. Layers, triangles and positions count only prototypes whose
// layer is among the instanced layers, with positions made distinct by their coordinate texts
// across those layers. A file that cannot be parsed keeps only its size.
void measureOutput(const std::string &path, Outcome *outcome) {
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed)) return;
    outcome->bytes = std::filesystem::file_size(path, failed);
    const std::optional<std::string> bytes = reader::readFile(path);
    std::string error;
    const std::optional<reader::Model> model = bytes ? reader::parseModel(*bytes, &error) : std::nullopt;
    if (!model) return;
    std::set<std::array<std::string, 3>> positions;
    for (const reader::Prototype &prototype : model->prototypes) {
        bool instanced = false;
        for (const int layer : model->instancedLayers) instanced = instanced || layer == prototype.layer;
        if (!instanced) continue;
        ++outcome->layers;
        outcome->triangles += prototype.triangles.size();
        for (const reader::Vertex &vertex : prototype.vertices) positions.insert(vertex.text);
    }
    outcome->positions = positions.size();
}

}  // namespace quarnel::host::batch
