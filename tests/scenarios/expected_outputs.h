// The expected bytes of every scenario output: small files are committed as
// fixtures, large ones as SHA-256 digests in fixtures/large-outputs.sha256.
#pragma once

#include <string>

namespace quarnel::scenarios {

// Compares `bytes`, the output file `name`, with its expected bytes in the
// fixture folder. Returns an empty string when they match, otherwise what
// differs (or that nothing is expected for the name).
std::string checkExpectedOutput(const std::string &fixtureFolder, const std::string &name,
                                const std::string &bytes);

}  // namespace quarnel::scenarios
