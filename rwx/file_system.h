// The one seam through which the module touches files: open, write, close.
// Tests install their own operations to make any call fail.
#pragma once

#include <cstddef>

namespace quarnel::rwx {

struct FileOperations {
    // Creates the file, or empties an existing one, for writing bytes as they
    // are; other programs may read and write it meanwhile, and child
    // processes do not inherit it. Returns nullptr
    // when it cannot be opened, and then leaves an existing file as it was.
    void *(*open)(const char *path);
    // Writes all `length` bytes; returns false when any could not be written.
    bool (*write)(void *file, const char *bytes, std::size_t length);
    // Closes the file; returns false when the close failed.
    bool (*close)(void *file);
};

// The operations in use; the C library's streams until replaced.
const FileOperations &fileOperations();

// Replaces the operations, or restores the C library's with nullptr.
void setFileOperations(const FileOperations *operations);

}  // namespace quarnel::rwx
