// SHA-256, for comparing large scenario outputs with committed digests.
#pragma once

#include <string>

namespace quarnel::scenarios {

// The digest of `bytes` as 64 lower-case hex digits.
std::string sha256Hex(const std::string &bytes);

}  // namespace quarnel::scenarios
