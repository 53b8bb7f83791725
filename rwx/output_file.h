// OutputFile: the one file of the current export and the buffer in front of
// it. Text written while no file is open is dropped, and so is everything
// after the first failed write, so that a file always holds a clean prefix
// of the model.
#pragma once

#include <cstddef>

namespace quarnel::rwx {

// Opens the export's file, first writing out and closing a file still open.
// Returns false when the file cannot be opened.
bool openOutputFile(const char *path);

bool outputFileIsOpen();

void writeOutput(const char *text, std::size_t length);

template <std::size_t N>
void writeOutput(const char (&text)[N]) {
    writeOutput(text, N - 1);
}

// Room for `length` bytes (at most kOutputReserveLimit) to compose text in
// place; hand the end of what was composed to commitOutput.
inline constexpr std::size_t kOutputReserveLimit = 4096;
char *reserveOutput(std::size_t length);
void commitOutput(const char *end);

// Writes out what is buffered and closes the file. Returns true when every
// write of the export and the close succeeded; false when any failed or no
// file was open.
bool closeOutputFile();

}  // namespace quarnel::rwx
