// The export tool's command line, parsed by CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/exit_codes.h"
#include "host/layer_plan.h"

namespace quarnel::host {

struct Options {
    std::vector<std::string> inputs;  // files, or folders for a batch
    std::string input;                // the one input of a single export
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
    // A batch: many inputs or folders, written under an output folder.
    bool batch = false;
    bool recursive = false;
    int jobs = 0;        // workers at once; 0: one per core
    std::string report;  // FILE.json or FILE.html; empty: none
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
