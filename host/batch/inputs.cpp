/*
 * Builds a batch's jobs from the inputs named. A Collector walks each input, listing folders in
 * sorted order (recursively when asked), and claims each output path in a map so that two inputs
 * cannot write the same file. Folders are told apart by device and inode, so a folder reached
 * twice is entered once and the output folder is skipped. collectJobs stops at the first error,
 * which the Collector writes into the caller's string. createOutputFolders then makes each
 * distinct parent folder once.
 */
#include "host/batch/inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace quarnel::host::batch {
namespace fs = std::filesystem;
namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// stat follows links, so a link is identified by what it points to; nullopt when stat fails.
std::optional<FileIdentity> identity(const fs::path &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

class Collector {
  public:
    Collector(const CollectOptions &options, std::string *error) : options_(options), error_(error) {
        // An empty extension stays empty, "rwx" becomes ".rwx" and ".rwx" is kept.
        extension_ = options.extension.empty() || options.extension.front() == '.' ? options.extension
                                                                                   : "." + options.extension;
        // Taken once, so every listing can skip the output folder; nullopt while that folder does
        // not exist, and then no folder matches it.
        outputFolder_ = identity(options.outputFolder);
    }

    bool addInput(const std::string &input) {
        std::error_code failed;
        const fs::file_status status = fs::status(input, failed);
        // fs::status follows links, so a dangling link reads as not existing; symlink_status tells
        // it apart for the message.
        if (!fs::exists(status)) {
            *error_ = "cannot read " + input + ": " +
                      (fs::is_symlink(fs::symlink_status(input, failed)) ? "a link to nothing"
                                                                         : "no such file or folder");
            return false;
        }
        if (fs::is_directory(status)) {
            std::vector<fs::path> files;
            // A fresh set for each named folder, so a folder named twice is listed twice; addJob
            // then merges the repeated files into one job.
            std::set<FileIdentity> entered;
            if (!listFolder(input, &files, &entered)) return false;
            std::sort(files.begin(), files.end());
            for (const fs::path &relative : files)
                if (!addJob((fs::path(input) / relative).string(), relative)) return false;
            return true;
        }
        if (!fs::is_regular_file(status)) {
            *error_ = "cannot read " + input + ": it is neither a file nor a folder";
            return false;
        }
        return addJob(input, fs::path(input).filename());
    }

    std::vector<Job> jobs() { return std::move(jobs_); }

  private:
    // Paths of the readable files under `folder`, relative to it.
    bool listFolder(const fs::path &folder, std::vector<fs::path> *files, std::set<FileIdentity> *entered,
                    const fs::path &relative = {}) {
        const fs::path here = folder / relative;
        const std::optional<FileIdentity> self = identity(here);
        // Returning true skips the folder without an error: one that cannot be stat'ed, one
        // entered before in this walk, or the output folder.
        if (!self || !entered->insert(*self).second || self == outputFolder_) return true;
        std::error_code failed;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator at(here, failed), end; !failed && at != end; at.increment(failed))
            entries.push_back(*at);
        if (failed) {
            *error_ = "cannot list " + here.string() + ": " + failed.message();
            return false;
        }
        // Entries sort by path, so recursion and listing order are the same on every run.
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry &entry : entries) {
            const fs::path name = relative / entry.path().filename();
            // is_directory follows links, so a link to a folder reaches this branch, and
            // is_symlink is what keeps it from being entered.
            if (entry.is_directory(failed)) {
                // Linked folders are not followed, as find and ripgrep do
                // not: a link loop cannot arise, and each file keeps one path.
                if (options_.recursive && !entry.is_symlink(failed) &&
                    !listFolder(folder, files, entered, name))
                    return false;
            } else if (entry.is_regular_file(failed) && options_.readable(entry.path())) {
                files->push_back(name);
            }
        }
        return true;
    }

    bool addJob(const std::string &input, fs::path relative) {
        // The extension is replaced on the relative path: models/a.obj becomes
        // <outputFolder>/models/a.rwx when the extension is ".rwx".
        const fs::path output = fs::path(options_.outputFolder) / relative.replace_extension(extension_);
        // Keyed by the lexically normal form, so out/./a.rwx and out/a.rwx claim the same output.
        const auto [earlier, added] = outputs_.emplace(output.lexically_normal().string(), input);
        // The same file reached twice (named and in its folder) is one job.
        if (!added && identity(earlier->second) == identity(input)) return true;
        if (!added) {
            *error_ = "both " + earlier->second + " and " + input + " would be written to " +
                      output.string() + "; convert them in separate runs or rename one";
            return false;
        }
        jobs_.push_back({input, output.string()});
        return true;
    }

    const CollectOptions &options_;
    std::string *error_;
    std::string extension_;
    std::optional<FileIdentity> outputFolder_;
    std::map<std::string, std::string> outputs_;  // output to the input that claimed it
    std::vector<Job> jobs_;
};

}  // namespace

std::optional<std::vector<Job>> collectJobs(const std::vector<std::string> &inputs,
                                            const CollectOptions &options, std::string *error) {
    Collector collector(options, error);
    for (const std::string &input : inputs)
        if (!collector.addInput(input)) return std::nullopt;
    return collector.jobs();
}

bool createOutputFolders(const std::vector<Job> &jobs, std::string *error) {
    std::set<fs::path> made;
    for (const Job &job : jobs) {
        const fs::path folder = fs::path(job.output).parent_path();
        // An output with no folder part has an empty parent and needs nothing; each other folder
        // is made once per call.
        if (folder.empty() || !made.insert(folder).second) continue;
        std::error_code failed;
        // create_directories also makes missing parents, and a folder that already exists is not
        // an error.
        fs::create_directories(folder, failed);
        if (failed) {
            *error = "cannot make the folder " + folder.string() + ": " + failed.message();
            return false;
        }
    }
    return true;
}

}  // namespace quarnel::host::batch
