#include "rwx/file_system.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace quarnel::rwx {
namespace {

// The handle must stay the module's: a child process that the host starts
// during an export would otherwise inherit it and keep the file open after
// the export, and on Windows an open file cannot be renamed or deleted.
// Binary mode: the writer puts CR LF itself, so the bytes are the same on
// every platform. Either way the file is created or emptied with no sharing
// restriction.
#ifdef _WIN32
// A descriptor needs a stream of the C library's, which has a fixed number
// of them for the whole process; when none is left, an existing file must
// keep its bytes and no new file may be left behind. So the file is emptied
// only once the stream exists, and a file created here is removed again.
std::FILE *openNotInherited(const char *path) {
    constexpr int kFlags = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
    bool created = true;
    int descriptor = _open(path, kFlags | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (descriptor == -1 && errno == EEXIST) {
        created = false;
        descriptor = _open(path, kFlags);
    }
    if (descriptor == -1) return nullptr;
    std::FILE *file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
        if (created) _unlink(path);
        return nullptr;
    }
    if (!created && _chsize(descriptor, 0) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
#else
// "e": close-on-exec, set atomically with the open. The C library makes the
// stream before it opens the file, so running out of streams touches no file.
std::FILE *openNotInherited(const char *path) { return std::fopen(path, "wbe"); }
#endif

void *openWithStdio(const char *path) {
    std::FILE *file = openNotInherited(path);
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
