#include "cleanup/pending_file.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>

namespace quarnel::cleanup {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One slot for each file in flight (a batch has several, made and let go
// on several threads): fixed buffers, as a signal handler may not
// allocate, claimed and released atomically.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> holdsPath{false};
    char path[PATH_MAX];
};
Slot slots[kMostPendingFiles];

// Threads making a file right now, and whether a signal is ending the
// program: the handler waits for the first to be done before it removes
// anything, and no file is made once the second is set, so that no file
// is made and left between the handler's removals and the program's end.
std::atomic<int> making{0};
std::atomic<bool> ending{false};

void removePendingAndDie(int caught) {
    ending.store(true);
    // A thread making a file has these signals blocked: this handler never
    // waits for the thread it runs on.
    while (making.load() > 0) {
    }
    for (Slot &slot : slots)
        if (slot.holdsPath.load()) unlink(slot.path);
    signal(caught, SIG_DFL);
    raise(caught);
}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int caught : kEndingSignals) sigaddset(&set, caught);
    return set;
}

void installHandlers() {
    for (const int caught : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(caught, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = removePendingAndDie;
        handler.sa_flags = SA_RESTART;
        sigemptyset(&handler.sa_mask);
        sigaction(caught, &handler, nullptr);
    }
}

int claimSlot(const std::string &path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int index = 0; index < static_cast<int>(std::size(slots)); ++index) {
        Slot &slot = slots[index];
        bool expected = false;
        if (!slot.taken.compare_exchange_strong(expected, true)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.holdsPath.store(true);
        return index;
    }
    return -1;
}

}  // namespace

PendingFile::PendingFile(PendingFile &&other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

int PendingFile::create(std::string *path, const std::function<int(char *)> &make) {
    release();
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    const sigset_t blocked = endingSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    making.fetch_add(1);
    int descriptor = -1;
    if (ending.load()) {
        errno = EINTR;
    } else {
        descriptor = make(path->data());
        if (descriptor >= 0) slot_ = claimSlot(*path);
    }
    making.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return descriptor;
}

void PendingFile::release() {
    if (slot_ < 0) return;
    slots[slot_].holdsPath.store(false);
    slots[slot_].taken.store(false);
    slot_ = -1;
}

pid_t forkWithoutCleanup() {
    const sigset_t blocked = endingSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const pid_t child = fork();
    const int forkError = errno;
    if (child == 0) {
        for (const int caught : kEndingSignals) {
            struct sigaction current {};
            if (sigaction(caught, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
                signal(caught, SIG_DFL);
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = forkError;
    return child;
}

bool isEndingSignal(int signal) {
    for (const int caught : kEndingSignals)
        if (signal == caught) return true;
    return false;
}

}  // namespace quarnel::cleanup
