/*
 * Provides small Windows file helpers working on ANSI paths: joining paths with a backslash,
 * creating a folder that also accepts one that already exists, reading and writing whole files in
 * binary mode, and listing a folder's regular files in sorted order.
 */
#include "tests/windows/host/files.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quarnel::windows_host {

std::string joinPath(const std::string &folder, const std::string &name) { return folder + "\\" + name; }

bool makeFolder(const std::string &path) {
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // nullopt separates a file that cannot be opened from one that is empty.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flushed stream's state tells whether the bytes were written.
    return static_cast<bool>(out.flush());
}

std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // "*" also matches "." and "..", which the directory test below drops together with
    // subfolders.
    HANDLE search = FindFirstFileA(joinPath(folder, "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    // Sorting gives a fixed order whatever order the file system lists entries in.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quarnel::windows_host
