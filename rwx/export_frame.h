// The frame of the model file: its header, the opening and closing lines of
// each prototype block, and the clump and closing keyword that end it.
#pragma once

#include <cstdint>

namespace quarnel::rwx {

// Opens the file and writes its header block; false when it cannot be
// opened, and then nothing is written.
bool beginModelFile(const char *path);

// Precondition: 0 <= layer <= 7.
void writePrototypeOpening(std::int32_t layer);
void writePrototypeClosing();

// Writes the clump, which instances layers 0 to lastLayer, and the closing
// keyword, then closes the file. Returns true when everything reached the
// file; false when a write or the close failed, or when no file was open
// (then nothing is written).
bool endModelFile(std::int32_t lastLayer);

}  // namespace quarnel::rwx
