// What the module's numbers cannot tell: the distinct positions a written
// file holds, read back from the file itself.
#pragma once

#include <cstdint>
#include <string>

namespace quarnel::host::batch {

// Positions told apart as the file writes them; 0 for a file that cannot be
// read back.
std::uint64_t distinctPositions(const std::string &path);

}  // namespace quarnel::host::batch
