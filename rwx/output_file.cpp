/*
 * Keeps one open file behind a 256 KiB buffer that every call shares: writeOutput and the
 * reserveOutput and commitOutput pair fill the buffer, a full buffer goes through the
 * fileOperations seam, and closeOutputFile writes out the rest. Nothing reaches the file after the
 * first failed write, so the file holds a prefix of the text. Text written while no file is open
 * is dropped.
 */
#include "rwx/output_file.h"

#include <cstring>

#include "rwx/file_system.h"

namespace quarnel::rwx {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

char buffer[kBufferSize];
std::size_t buffered = 0;
void *openFile = nullptr;
bool writeFailed = false;

void writeThrough(const char *bytes, std::size_t length) {
    if (openFile == nullptr || writeFailed || length == 0) return;
    if (!fileOperations().write(openFile, bytes, length)) writeFailed = true;
}

void flushBuffer() {
    writeThrough(buffer, buffered);
    buffered = 0;
}

// A file still open when the module is unloaded is written out and closed
// as it stands, so that it keeps every line written so far.
struct CloseAtUnload {
    ~CloseAtUnload() { closeOutputFile(); }
} closeAtUnload;

}  // namespace

bool openOutputFile(const char *path) {
    if (openFile != nullptr) closeOutputFile();
    buffered = 0;
    writeFailed = false;
    openFile = fileOperations().open(path);
    return openFile != nullptr;
}

bool outputFileIsOpen() { return openFile != nullptr; }

void writeOutput(const char *text, std::size_t length) {
    // Text that does not fit in the room left causes a flush first. Text at least as long as the
    // whole buffer then goes straight to the file.
    if (length > kBufferSize - buffered) {
        flushBuffer();
        if (length >= kBufferSize) {
            writeThrough(text, length);
            return;
        }
    }
    std::memcpy(buffer + buffered, text, length);
    buffered += length;
}

char *reserveOutput(std::size_t length) {
    // This only flushes. kOutputReserveLimit keeps a reservation far below 256 KiB, so after a
    // flush it always fits.
    if (length > kBufferSize - buffered) flushBuffer();
    return buffer + buffered;
}

// end must lie at or after the pointer that reserveOutput returned, with no other write in
// between.
void commitOutput(const char *end) { buffered = static_cast<std::size_t>(end - buffer); }

bool closeOutputFile() {
    if (openFile == nullptr) {
        // Drops text that was buffered while no file was open.
        buffered = 0;
        return false;
    }
    flushBuffer();
    const bool closed = fileOperations().close(openFile);
    openFile = nullptr;
    // openFile is cleared even when the close fails. A failed close and an earlier failed write
    // both give false.
    return closed && !writeFailed;
}

}  // namespace quarnel::rwx
