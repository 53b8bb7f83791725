/*
 * Checks a scenario output against its expected bytes. A committed fixture file with the same name
 * is tried first. Only when none can be opened is the output's SHA-256 compared with the digest
 * listed in large-outputs.sha256. Each result is empty on a match, otherwise a one-line reason.
 */
#include "tests/scenarios/expected_outputs.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/scenarios/sha256.h"

namespace quarnel::scenarios {
namespace {

bool readFile(const std::string &path, std::string *bytes) {
    // Binary mode keeps the bytes exact, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The reported index is the first differing byte, or the shorter length when one is a prefix of
// the other. "abc" against "abd" reports byte 2, and "ab" against "abc" also reports byte 2.
std::string firstDifference(const std::string &actual, const std::string &expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return "differs from the fixture at byte " + std::to_string(at) + " (" + std::to_string(actual.size()) +
           " bytes, expected " + std::to_string(expected.size()) + ")";
}

}  // namespace

std::string checkExpectedOutput(const std::string &fixtureFolder, const std::string &name,
                                const std::string &bytes) {
    std::string expected;
    if (readFile(fixtureFolder + "/" + name, &expected))
        return bytes == expected ? std::string() : firstDifference(bytes, expected);

    std::ifstream digests(fixtureFolder + "/large-outputs.sha256");
    std::string digest, fileName;
    // The digest list is read as whitespace-separated pairs of digest and file name. If it is
    // missing, no pair is read.
    while (digests >> digest >> fileName) {
        // The first pair naming this output decides the result.
        if (fileName != name) continue;
        return sha256Hex(bytes) == digest ? std::string() : "SHA-256 differs from the expected digest";
    }
    return "no expected bytes for this output";
}

}  // namespace quarnel::scenarios
