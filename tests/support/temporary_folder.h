// A fresh empty folder for one test, under the system's temporary folder,
// removed with everything in it when the object goes.
#pragma once

#include <string>

namespace quarnel::testing {

class TemporaryFolder {
  public:
    // Throws std::runtime_error, with the system's reason, when the folder
    // cannot be made; a test fixture holding one then fails in its
    // constructor.
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::string &path() const { return path_; }
    // `relative` below the folder; the file need not exist.
    std::string file(const std::string &relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

}  // namespace quarnel::testing
