// The export tool's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/layer_plan.h"

namespace quarnel::host {

struct Options {
    std::string input;
    std::string output;  // empty: the input's name with the module's extension, in the current folder
    std::string module;  // empty: the quarnel.so beside the program
    LayerMode layers = LayerMode::pack;
    bool verify = false;
    bool quiet = false;
    bool help = false;
};

// Exit codes, also listed in the usage text.
enum ExitCode {
    kExitSuccess = 0,
    kExitIncomplete = 1,  // the module left part of the model out, or --verify found a difference
    kExitUsage = 2,
    kExitInput = 3,
    kExitOutput = 4,
    kExitModule = 5,
};

// Returns nothing, with the reason in *error, for a command line that makes
// no sense.
std::optional<Options> parseOptions(const std::vector<std::string> &arguments, std::string *error);

std::string usageText();

}  // namespace quarnel::host
