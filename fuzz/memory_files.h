// Files kept in memory behind the writer's file seam, with one injected
// fault: the Nth open, write or close of a program fails. A failing write
// stores the first half of its bytes, as a disk that fills up mid-write does.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "fuzz/call_program.h"

namespace quarnel::fuzz {

struct MemoryFile {
    std::string bytes;
    bool open = false;
    // Set when an injected fault hit one of this file's writes or its close.
    bool faulted = false;
    // Write calls made after the first failed one; the writer makes none.
    int writesAfterFault = 0;
};

// Installs the memory files as the module's file operations for its
// lifetime. A path ending in "/missing/x.rwx" never opens, like a path in a
// missing folder.
class MemoryFiles {
  public:
    MemoryFiles(FaultKind fault, std::uint32_t faultAt);
    ~MemoryFiles();
    MemoryFiles(const MemoryFiles &) = delete;
    MemoryFiles &operator=(const MemoryFiles &) = delete;

    const std::map<std::string, MemoryFile> &files() const { return files_; }
    bool anyOpen() const;

  private:
    static void *open(const char *path);
    static bool write(void *file, const char *bytes, std::size_t length);
    static bool close(void *file);
    bool faultNow(FaultKind kind);

    FaultKind fault_;
    std::uint32_t faultAt_;
    std::uint32_t counts_[4] = {};
    std::map<std::string, MemoryFile> files_;
};

}  // namespace quarnel::fuzz
