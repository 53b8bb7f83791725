// A temporary file that is removed if SIGINT, SIGTERM or SIGHUP ends the
// program before the file is renamed into place or removed: a program that
// writes its outputs under temporary names leaves none of them behind when
// interrupted. A signal that was ignored when the first such file was made
// (nohup, a background job) stays ignored.
#pragma once

#include <functional>
#include <string>

namespace quarnel::cleanup {

class PendingFile {
  public:
    PendingFile() = default;
    PendingFile(PendingFile &&other) noexcept;
    PendingFile &operator=(PendingFile &&) = delete;
    PendingFile(const PendingFile &) = delete;
    ~PendingFile() { release(); }

    // Makes the file with `make`, which sets *path and returns an open
    // descriptor, or -1 with errno set; returns what `make` returned. A
    // signal that arrives while the file is being made removes it too.
    // Past 64 files at once, a file is simply not removed on a signal.
    int create(std::string *path, const std::function<int(std::string *)> &make);
    // The file is in place or removed: a signal no longer removes it.
    void release();

  private:
    int slot_ = -1;
};

}  // namespace quarnel::cleanup
