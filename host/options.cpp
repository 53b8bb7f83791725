#include "host/options.h"

namespace quarnel::host {

std::optional<Options> parseOptions(const std::vector<std::string> &arguments, std::string *error) {
    Options options;
    bool inputGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const auto value = [&](const char *what) -> const std::string * {
            if (i + 1 < arguments.size()) return &arguments[++i];
            *error = argument + " needs " + what;
            return nullptr;
        };
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "-o" || argument == "--output") {
            const std::string *path = value("an output path");
            if (path == nullptr) return std::nullopt;
            options.output = *path;
        } else if (argument == "--module") {
            const std::string *path = value("the path of a module");
            if (path == nullptr) return std::nullopt;
            options.module = *path;
        } else if (argument == "--layers") {
            const std::string *name = value("pack, groups or single");
            if (name == nullptr) return std::nullopt;
            const std::optional<LayerMode> mode = parseLayerMode(*name);
            if (!mode) {
                *error = "unknown --layers mode \"" + *name + "\"; use pack, groups or single";
                return std::nullopt;
            }
            options.layers = *mode;
        } else if (argument == "--verify") {
            options.verify = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.quiet = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument;
            return std::nullopt;
        } else if (inputGiven) {
            *error = "more than one input file: " + options.input + " and " + argument;
            return std::nullopt;
        } else {
            options.input = argument;
            inputGiven = true;
        }
    }
    if (!inputGiven && !options.help) {
        *error = "no input file given";
        return std::nullopt;
    }
    return options;
}

std::string usageText() {
    return R"(usage: quarnel-export INPUT [-o OUTPUT.rwx] [options]

Exports a model file (OBJ, STL, PLY, glTF, FBX, 3DS and every other format
that Assimp reads) to RWX through the quarnel export module, loaded and driven
as a modelling host does. Each mesh of the model becomes one patch.

options:
  -o, --output PATH   the file to write; by default the input's name with the
                      module's extension, in the current folder
  --module PATH       the export module to load (default: quarnel.so beside
                      this program)
  --layers MODE       how meshes are dealt out to the module's 8 layers:
                        pack    meshes in scene order fill layers 0, 1, 2 ...,
                                each up to the module's capacity (default)
                        groups  one layer per top-level group of the model
                        single  everything in layer 0
  --verify            read the written file back and check that every
                      triangle of the model is in it
  -q, --quiet         print nothing but warnings and errors
  -h, --help          print this text

exit codes:
  0  the whole model was exported (and verified, with --verify)
  1  the export is incomplete, or --verify found a difference
  2  the command line is wrong
  3  the input cannot be read
  4  the output cannot be written
  5  the module cannot be loaded or lacks an entry point
)";
}

}  // namespace quarnel::host
