#include "rwx/file_system.h"

#include <cstdio>

namespace quarnel::rwx {
namespace {

void *openWithStdio(const char *path) {
    // Binary mode: the writer puts CR LF itself, so the bytes are the same
    // on every platform. "wb" creates or empties the file with no sharing
    // restriction.
    std::FILE *file = std::fopen(path, "wb");
    // The module buffers whole blocks itself; a second buffer only copies.
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool writeWithStdio(void *file, const char *bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, static_cast<std::FILE *>(file)) == length;
}

bool closeWithStdio(void *file) { return std::fclose(static_cast<std::FILE *>(file)) == 0; }

constexpr FileOperations kStdioOperations{openWithStdio, writeWithStdio, closeWithStdio};
const FileOperations *currentOperations = &kStdioOperations;

}  // namespace

const FileOperations &fileOperations() { return *currentOperations; }

void setFileOperations(const FileOperations *operations) {
    currentOperations = operations != nullptr ? operations : &kStdioOperations;
}

}  // namespace quarnel::rwx
