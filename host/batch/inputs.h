// The jobs of a batch from the inputs a user names: each file as it is, each
// folder as the files in it that the importer reads. Every output lies under
// the output folder at its input's path relative to the folder given (a file
// given by itself goes to the top), with the module's extension.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/batch/outcome.h"

namespace quarnel::host::batch {

// Whether a folder's file is worth a job, judged by its name.
using ReadableName = std::function<bool(const std::filesystem::path &)>;

struct CollectOptions {
    std::string outputFolder;
    std::string extension;   // the module's, with or without the dot
    bool recursive = false;  // descend into subfolders (and folders linked from them)
    ReadableName readable;
};

// Jobs in a fixed order: the inputs in the order given, each folder's files
// sorted by their relative path. Within folders, links to files are followed
// and links to folders are not (so a link loop cannot arise), a folder is
// entered once even if mounted twice, and files that are not regular (pipes,
// devices) and the output folder are left out. A file reached twice for the
// same output is one job. Returns nothing,
// with the reason in *error, when an input is missing or not a file or
// folder, or when two inputs would write the same output.
std::optional<std::vector<Job>> collectJobs(const std::vector<std::string> &inputs,
                                            const CollectOptions &options, std::string *error);

// Makes the folders the outputs go to. Returns false, with the folder and
// the system's reason in *error, when one cannot be made.
bool createOutputFolders(const std::vector<Job> &jobs, std::string *error);

// Whether Assimp reads files with this name's extension (any case).
bool assimpReadsExtension(const std::filesystem::path &name);

}  // namespace quarnel::host::batch
