// The export tool's command line, parsed by CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/layer_plan.h"

namespace quarnel::host {

struct Options {
    std::string input;
    std::string
        output;  // empty: the input's name with the module's extension, in the current folder; "-": stdout
    std::string module;  // empty: the quarnel.so beside the program
    LayerMode layers = LayerMode::pack;
    bool verify = false;
    bool quiet = false;
    bool version = false;
    std::uint64_t maxMemory = 0;  // bytes; 0: no limit
    double timeout = 0;           // seconds; 0: no limit
    // --preview: the picture's path; empty for the output's name with .png.
    std::optional<std::string> preview;
    std::string previewSize = "800x600";
};

// Exit codes, also listed in the usage text. Each kind of failure has its
// own; the first six keep the meanings they always had.
enum ExitCode {
    kExitSuccess = 0,
    kExitIncomplete = 1,  // the module left part of the model out, or --verify found a difference
    kExitUsage = 2,
    kExitInput = 3,
    kExitOutput = 4,
    kExitModule = 5,
    kExitTimeout = 6,         // the importer did not finish within --timeout
    kExitMemory = 7,          // the importer needed more than --max-memory
    kExitNothingWritten = 8,  // the model has triangles, but none of them could be written
    kExitCrashed = 9,         // the importer crashed on the file
    kExitPreview = 10,        // the model file is written, but its picture could not be made
};

inline constexpr double kDefaultTimeoutSeconds = 60;

// What the command line asks for: an export with `options`, or nothing
// more than printing `text` (the help, or an error for stderr) and leaving
// with `exitCode`.
struct CommandLine {
    std::optional<Options> options;
    int exitCode = kExitSuccess;
    std::string text;
};

CommandLine parseCommandLine(const std::vector<std::string> &arguments, std::uint64_t defaultMaxMemory);

}  // namespace quarnel::host
