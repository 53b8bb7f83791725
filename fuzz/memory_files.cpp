/*
 * Backs the writer's file operations with in-memory files for the lifetime of a MemoryFiles, which
 * the static callbacks reach through the file-scope pointers set by the constructor. Each open,
 * write and close advances its own counter. The call whose count equals faultAt_ fails when its
 * kind is the chosen fault. Opening a path again replaces that file's earlier contents.
 */
#include "fuzz/memory_files.h"

#include <cstdlib>
#include <string_view>

#include "rwx/file_system.h"

namespace quarnel::fuzz {
namespace {

MemoryFiles *active = nullptr;
std::map<std::string, MemoryFile> *activeFiles = nullptr;

}  // namespace

MemoryFiles::MemoryFiles(FaultKind fault, std::uint32_t faultAt) : fault_(fault), faultAt_(faultAt) {
    static constexpr rwx::FileOperations kOperations{open, write, close};
    active = this;
    activeFiles = &files_;
    rwx::setFileOperations(&kOperations);
}

MemoryFiles::~MemoryFiles() {
    rwx::setFileOperations(nullptr);
    active = nullptr;
    activeFiles = nullptr;
}

bool MemoryFiles::anyOpen() const {
    for (const auto &[path, file] : files_)
        if (file.open) return true;
    return false;
}

bool MemoryFiles::faultNow(FaultKind kind) {
    // Every call of each kind is counted, chosen or not: with Write and faultAt 3, the third write
    // fails.
    return ++counts_[static_cast<int>(kind)] == faultAt_ && fault_ == kind;
}

void *MemoryFiles::open(const char *path) {
    if (std::string_view(path).ends_with("/missing/x.rwx")) return nullptr;
    if (active->faultNow(FaultKind::Open)) return nullptr;
    MemoryFile &file = (*activeFiles)[path];
    file = MemoryFile{};
    file.open = true;
    return &file;
}

bool MemoryFiles::write(void *handle, const char *bytes, std::size_t length) {
    MemoryFile &file = *static_cast<MemoryFile *>(handle);
    if (!file.open) std::abort();
    if (file.faulted) ++file.writesAfterFault;
    if (active->faultNow(FaultKind::Write)) {
        file.faulted = true;
        // The stored half rounds down: a 5-byte write keeps 2 bytes.
        file.bytes.append(bytes, length / 2);
        return false;
    }
    file.bytes.append(bytes, length);
    return true;
}

bool MemoryFiles::close(void *handle) {
    MemoryFile &file = *static_cast<MemoryFile *>(handle);
    if (!file.open) std::abort();
    file.open = false;
    if (active->faultNow(FaultKind::Close)) {
        file.faulted = true;
        return false;
    }
    return true;
}

}  // namespace quarnel::fuzz
