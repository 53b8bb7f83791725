#include "tests/support/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quarnel::testing {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        const int reason = errno;
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " +
                                 std::generic_category().message(reason));
    }
    path_ = pattern;
}

// A destructor must not throw; a folder a test has made unremovable is left
// behind under the temporary folder rather than ending the test run.
TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quarnel::testing
