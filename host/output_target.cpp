/*
 * Prepares and completes the write of one export through a temporary file. prepare checks the
 * output path and creates a uniquely named temporary file, registered in a cleanup::PendingFile.
 * The file goes in the output's folder, or in the system temporary folder for standard output. The
 * export is written at temporaryPath. commit then either renames it over the output with the
 * chosen permissions, or copies it to standard output and removes it. discard, which the
 * destructor also calls, removes it otherwise.
 */
#include "host/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace quarnel::host {
namespace {

std::string folderOf(const std::string &path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "model.rwx" has an empty parent, so it maps to the current folder.
    return folder.empty() ? "." : folder;
}

// Why a file cannot be created in `folder`: a missing folder, or a part of
// the path that is a file.
std::string folderFault(const std::string &folder) {
    // Each step stats a longer prefix. For "a/b.txt/c", where b.txt is a file, the answer is
    // "a/b.txt is a file, not a folder".
    std::filesystem::path prefix;
    for (const std::filesystem::path &part : std::filesystem::path(folder)) {
        prefix /= part;
        struct stat info;
        if (stat(prefix.c_str(), &info) != 0) return "the folder " + prefix.string() + " does not exist";
        if (!S_ISDIR(info.st_mode)) return prefix.string() + " is a file, not a folder";
    }
    // Every part exists as a folder, so only the general system message is left.
    return std::strerror(ENOTDIR);
}

mode_t defaultMode() {
    // umask can only be read by setting it, so it is set to 0 and restored at once. With umask
    // 022, new outputs get 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool sameFile(const struct stat &a, const struct stat &b) {
    // Device and inode together identify a file whatever path or hard link names it.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<OutputTarget> OutputTarget::prepare(const std::string &output, const std::string &input,
                                                  std::string *error) {
    const auto refuse = [&](const std::string &reason) {
        *error = "cannot write " + output + ": " + reason;
        return std::nullopt;
    };
    // Standard output has no folder, so its temporary file goes to the system temporary folder.
    std::string folder = std::filesystem::temp_directory_path().string();
    mode_t mode = defaultMode();
    if (output == "-") {
        // Standard output sent onto the input (">> model.obj") would have
        // the export written into the model it is read from.
        struct stat standardOutput, source;
        if (fstat(STDOUT_FILENO, &standardOutput) == 0 && stat(input.c_str(), &source) == 0 &&
            sameFile(standardOutput, source)) {
            *error = "cannot write to standard output: it is the input file " + input;
            return std::nullopt;
        }
    } else {
        folder = folderOf(output);
        struct stat existing, source;
        if (stat(output.c_str(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode)) return refuse("it is a folder");
            if (!S_ISREG(existing.st_mode))
                return refuse("it is a device or a pipe, not a file (use -o - for standard output)");
            if (stat(input.c_str(), &source) == 0 && sameFile(existing, source))
                return refuse("it is the input file");
            // Replacing an existing output keeps its permission bits, special bits included,
            // instead of the umask default.
            mode = existing.st_mode & 07777;
        } else if (errno == ENOENT || errno == ENOTDIR) {
            struct stat info;
            if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return refuse(folderFault(folder));
        } else {
            return refuse(std::strerror(errno));
        }
        // The temporary name is short and would be created anyway, so an overlong output name is
        // caught here rather than at commit's rename. pathconf gives -1 for no limit, and then the
        // test is skipped.
        const long longestName = pathconf(folder.c_str(), _PC_NAME_MAX);
        const std::string name = std::filesystem::path(output).filename().string();
        if (longestName > 0 && name.size() > static_cast<std::size_t>(longestName))
            return refuse(std::strerror(ENAMETOOLONG));
    }
    std::string temporary = (std::filesystem::path(folder) / ".quarnel-export-XXXXXX").string();
    cleanup::PendingFile pending;
    // mkostemp fills in the XXXXXX with a unique name and creates the file. O_CLOEXEC keeps the
    // descriptor out of any program this process executes.
    const int descriptor = pending.create(&temporary, [](char *name) { return mkostemp(name, O_CLOEXEC); });
    if (descriptor < 0) return refuse(std::strerror(errno));
    // Only the path is kept, and temporaryPath hands it out.
    close(descriptor);
    return OutputTarget(output, std::move(temporary), mode, std::move(pending));
}

OutputTarget::OutputTarget(OutputTarget &&other) noexcept
    : output_(std::move(other.output_)),
      temporary_(std::exchange(other.temporary_, {})),
      mode_(other.mode_),
      pending_(std::move(other.pending_)) {}

OutputTarget::~OutputTarget() { discard(); }

void OutputTarget::discard() {
    // An empty path means committed or discarded already, so calling discard again is harmless.
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    // The file is gone, so the signal-time cleanup no longer needs to know of it.
    pending_.release();
    temporary_.clear();
}

std::optional<std::uint64_t> OutputTarget::commit(std::string *error) {
    if (toStandardOutput()) {
        std::optional<std::uint64_t> copied = copyToStandardOutput(error);
        // The temporary file is removed whether or not the copy succeeded.
        discard();
        return copied;
    }
    // mkostemp creates the file as 0600, so without this the output would be readable only by its
    // owner.
    chmod(temporary_.c_str(), mode_);
    // The temporary file sits in the output's folder, so rename replaces the output in one step
    // and never leaves it half written.
    if (rename(temporary_.c_str(), output_.c_str()) != 0) {
        *error = "cannot write " + output_ + ": " + std::strerror(errno);
        discard();
        return std::nullopt;
    }
    // The file now lives under the output's name, so neither the signal cleanup nor discard may
    // remove anything.
    pending_.release();
    temporary_.clear();
    struct stat placed;
    // If this fails, the output stays in place, but the call still reports failure.
    if (stat(output_.c_str(), &placed) != 0) {
        *error = "cannot read back " + output_ + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(placed.st_size);
}

std::optional<std::uint64_t> OutputTarget::copyToStandardOutput(std::string *error) {
    const int source = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        *error = "cannot read the finished export back: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    std::uint64_t copied = 0;
    // Each read is written out fully, with the loop retrying partial writes. EINTR retries both
    // calls, and copied counts the bytes read, which equal those written.
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read the finished export back: " + std::string(std::strerror(errno));
            close(source);
            return std::nullopt;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                *error = "cannot write to standard output: " + std::string(std::strerror(errno));
                close(source);
                return std::nullopt;
            }
            done += w;
        }
        copied += static_cast<std::uint64_t>(n);
    }
    close(source);
    return copied;
}

}  // namespace quarnel::host
