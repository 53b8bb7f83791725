// Files and folders as the host sees them, by Windows path.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarnel::windows_host {

// Where the host loads the module from and writes and finds its files.
struct HostPaths {
    std::string dll;
    std::string output;
    std::string fixtures;
};

std::string joinPath(const std::string &folder, const std::string &name);
bool makeFolder(const std::string &path);
bool exists(const std::string &path);
std::optional<std::string> readFile(const std::string &path);
bool writeFile(const std::string &path, const std::string &bytes);
// The names of the regular files in `folder`, sorted.
std::vector<std::string> filesIn(const std::string &folder);

}  // namespace quarnel::windows_host
