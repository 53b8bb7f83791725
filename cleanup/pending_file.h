// A temporary file that is removed if SIGINT, SIGTERM or SIGHUP ends the
// program before the file is renamed into place or removed: a program that
// writes its outputs under temporary names leaves none of them behind when
// interrupted. A signal that was ignored when the first such file was made
// (nohup, a background job) stays ignored.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace quarnel::cleanup {

// Files pending at once past this many are simply not removed on a signal.
inline constexpr int kMostPendingFiles = 1040;

class PendingFile {
  public:
    PendingFile() = default;
    PendingFile(PendingFile &&other) noexcept;
    PendingFile &operator=(PendingFile &&) = delete;
    PendingFile(const PendingFile &) = delete;
    ~PendingFile() { release(); }

    // Makes the file named *path with `make`, which may rewrite the name in
    // place (as mkstemp does its template) and returns an open descriptor,
    // or -1 with errno set; returns what `make` returned. A signal that
    // arrives while the file is being made removes it too. `make` runs with
    // the ending signals blocked, and a handler on another thread waits for
    // it: it must only make system calls, never wait for a lock such as
    // malloc's, which that thread may hold.
    int create(std::string *path, const std::function<int(char *path)> &make);
    // The file is in place or removed: a signal no longer removes it.
    void release();

  private:
    int slot_ = -1;
};

// fork(), for a child that is not to run the handler (it would remove the
// parent's files, and it could wait forever for a thread that the child
// does not have): the child has the ending signals back at their default
// action, or still ignored, before one can reach it.
pid_t forkWithoutCleanup();

// Whether `signal` is one that ends the program with this cleanup (SIGINT,
// SIGTERM, SIGHUP): a child ended by one was interrupted, not crashed.
bool isEndingSignal(int signal);

}  // namespace quarnel::cleanup
