/*
 * Turns the export tool's argument list into either a filled Options or a text to print with an
 * exit code, using CLI11. The validators below refuse values that look like options, pictures not
 * named .png and reports not named .json, .html or .htm. The memory validator also rewrites a size
 * such as 2G into a plain byte count before CLI11 stores it. parseCommandLine sets the defaults,
 * defines every option, answers --version before any parsing, parses, then decides between a
 * single export and a batch and refuses combinations that fit neither. Every option throws when
 * given twice, so a repeat is a usage error.
 */
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "cleanup/pending_file.h"
#include "quarnel.h"

namespace quarnel::host {
namespace {

// A batch holds a temporary file for each file in flight, one for the
// picture being drawn and one for the report; a signal must find them all.
constexpr int kMostJobs = 1024;
// The pending-file table must hold one entry per job plus the picture and the report, so raising
// kMostJobs past cleanup::kMostPendingFiles - 2 stops the build.
static_assert(kMostJobs + 2 <= cleanup::kMostPendingFiles);

std::string lowercased(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which a plain char
    // would pass as negative values.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A value that starts with '-' is almost always a forgotten value followed
// by the next option ("-o --verify"); "-" alone means standard output.
const CLI::Validator kNotAnOption(
    [](const std::string &value) -> std::string {
        // The size check lets "-" alone through as standard output, while "-x" or "--verify" are
        // refused. An empty return tells CLI11 the value is valid.
        if (value.size() > 1 && value.front() == '-')
            return "the value " + value + " looks like an option; write ./" + value +
                   " for a file of that name";
        return {};
    },
    "", "not an option");

// --preview takes an optional value, so a model file after it would be taken
// for the picture's name; asking for a PNG name catches that.
const CLI::Validator kPngName(
    [](const std::string &value) -> std::string {
        // The comparison ignores case, so "View.PNG" passes and "view.jpg" is refused.
        if (lowercased(value).ends_with(".png")) return {};
        return "the picture " + value + " is a PNG file: its name must end in .png";
    },
    "", "a PNG name");

const CLI::Validator kReportName(
    [](const std::string &value) -> std::string {
        const std::string lower = lowercased(value);
        // ".htm" is also accepted, although the message names only .json and .html.
        for (const char *extension : {".json", ".html", ".htm"})
            if (lower.ends_with(extension)) return {};
        return "the report " + value + " is JSON or HTML: its name must end in .json or .html";
    },
    "", "a report name");

// --max-memory: a whole number of bytes, or of K, M, G, T, P or E (each
// 1024 of the one before, with or without B or iB, in any case). A sign
// ("-1" would wrap around to the largest number), a fraction and a size
// past 64 bits are refused, never read as some other size.
const CLI::Validator kMemorySize(
    [](std::string &value) -> std::string {
        // Only a successful parse writes to bytes, so it starts at 0.
        std::uint64_t bytes = 0;
        const char *end = value.data() + value.size();
        // from_chars into an unsigned type accepts no sign, so "-1" and "+1" give
        // invalid_argument. On out_of_range, unitStart still points past the digits, so the unit
        // is read and any unit error is reported first.
        const auto [unitStart, fault] = std::from_chars(value.data(), end, bytes);
        std::string unit = lowercased(std::string(unitStart, end));
        // One space is allowed between number and unit: "512 M" reads like "512M".
        if (unit.starts_with(' ')) unit.erase(0, 1);
        std::size_t power = 0;
        // No unit, or "b" alone, means bytes, so power stays 0.
        bool known = unit.empty() || unit == "b";
        if (!known) {
            // find returns npos for a letter outside the list, and npos + 1 wraps to 0. For "1.5G"
            // the unit is ".5g", '.' is not found, and the size is refused. For "g", find gives 2,
            // so power is 3.
            power = std::string("kmgtpe").find(unit.front()) + 1;  // 0 for none of them
            const std::string suffix = unit.substr(1);
            // Past the letter only "", "b" or "ib" is allowed: "2g", "2GB" and "2GiB" are equal,
            // "2gbb" is refused.
            known = power > 0 && (suffix.empty() || suffix == "b" || suffix == "ib");
        }
        // A unit with no number before it, such as "G" or an empty value, fails here through
        // invalid_argument even though "g" alone would be a known unit.
        if (fault == std::errc::invalid_argument || !known)
            return value +
                   " is not a size: give a whole number of bytes, or one with a unit, such as 512M or 2G";
        bool tooLarge = fault == std::errc::result_out_of_range;
        for (std::size_t i = 0; i < power && !tooLarge; ++i) {
            // The check comes before the multiplication so overflow is caught, never wrapped. For
            // "16E", bytes reaches 2^54 after five steps, which exceeds (2^64 - 1) / 1024, so it
            // is refused. "15E" fits.
            tooLarge = bytes > UINT64_MAX / 1024;
            bytes *= 1024;
        }
        if (tooLarge) return value + " is more memory than any machine has";
        // The byte count replaces the text, so "2G" reaches options.maxMemory as "2147483648",
        // which CLI11 then converts.
        value = std::to_string(bytes);
        return {};
    },
    "", "a memory size");

// The limits in the first lines come from the module's header constants, so the help follows them.
// The exit-code table must match the codes the tool returns.
std::string footer() {
    return "The module takes at most " + std::to_string(QUARNEL_LAYER_COUNT) + " layers of " +
           std::to_string(QUARNEL_MAX_LAYER_TRIANGLES) + " triangles each and " +
           std::to_string(QUARNEL_MAX_EXPORT_POSITIONS) +
           " distinct positions in one export;\n"
           "whatever lies beyond is left out, said before the export, and the export is incomplete.\n"
           "\n"
           "The output is written to a temporary file beside it and put in place only when\n"
           "the export is sound; an existing output is otherwise left as it was.\n"
           "\n"
           "exit codes:\n"
           "  0  the whole model was exported (and verified, with --verify)\n"
           "  1  the export is incomplete, or --verify found a difference\n"
           "  2  the command line is wrong\n"
           "  3  the input cannot be read\n"
           "  4  the output cannot be written\n"
           "  5  the module cannot be loaded, lacks an entry point or misbehaves\n"
           "  6  the importer did not finish within --timeout\n"
           "  7  the importer needed more memory than --max-memory\n"
           "  8  the model has triangles, but none of them could be written\n"
           "  9  the importer crashed on the file, or a signal ended its worker alone (in a batch,\n"
           "     also: its worker could not be started)\n"
           " 10  the model file was written, but its --preview picture could not be made\n"
           "\n"
           "A batch (several inputs, a folder, or -o FOLDER/) exports each file in a worker of its own\n"
           "under the same limits; each file's failure has its code from the table above, and the batch\n"
           "exits with 0 when every file is complete, 1 when some are incomplete and none failed, and\n"
           "otherwise with the code of the worst failure: the highest code, except that 10 (only the\n"
           "picture is missing) ranks below every other failure.\n";
}

// One place defines every option, so that a feature with options of its
// own adds them here beside the others.
void defineOptions(CLI::App &app, Options &options, std::string &layers, std::string &preview) {
    // Required, so a parse that succeeds always leaves at least one input. The empty type name
    // keeps a type hint out of the help.
    app.add_option("INPUT", options.inputs,
                   "the model file: OBJ, STL, PLY, glTF, FBX, 3DS or any other format that Assimp reads; "
                   "for a batch, several files or folders (a folder gives every file in it that Assimp "
                   "reads)")
        ->required()
        ->type_name("");
    app.add_option("-o,--output", options.output,
                   "the file to write, or - for standard output; by default the input's name with the "
                   "module's extension, in the current folder. For a batch, the folder to write to, named "
                   "by a trailing / or by being one (made if missing): each input keeps its path relative "
                   "to the folder given")
        ->type_name("PATH")
        ->check(kNotAnOption);
    app.add_option("--module", options.module,
                   "the export module to load (default: quarnel.so beside this program)")
        ->type_name("PATH")
        ->check(kNotAnOption);
    // IsMember limits the string to the three names that parseCommandLine passes to
    // parseLayerMode.
    app.add_option("--layers", layers,
                   "how meshes are dealt out to the module's layers: pack (meshes in scene order fill layers "
                   "0, 1, 2 ..., the default), groups (one layer per top-level group) or single (everything "
                   "in layer 0)")
        ->type_name("MODE")
        ->check(CLI::IsMember({"pack", "groups", "single"}));
    app.add_flag("--verify", options.verify,
                 "read the written file back and check every triangle and every coordinate of it");
    // A transform, not a check, because only a transform's rewritten value is what CLI11 stores.
    app.add_option("--max-memory", options.maxMemory,
                   "the memory the importer may use, such as 512M or 2G; 0 for no limit (default: "
                   "half the machine's memory, at most 4G)")
        ->type_name("SIZE")
        ->transform(kMemorySize);
    app.add_option("--timeout", options.timeout,
                   "seconds the import and export may take; 0 for no limit (default: 60)")
        ->type_name("SECONDS")
        ->check(CLI::NonNegativeNumber.description(""));
    // expected(0, 1) lets --preview stand alone, which leaves the string empty. parseCommandLine
    // tells that apart from absence by counting the option.
    app.add_option("--preview", preview,
                   "also draw what the written file holds into a PNG picture: FILE.png, or by default the "
                   "output's name with .png")
        ->expected(0, 1)
        ->type_name("[FILE.png]")
        ->check(kNotAnOption & kPngName);
    app.add_option("--preview-size", options.previewSize, "the picture's size (default: 800x600)")
        ->type_name("WxH")
        ->check(kNotAnOption);
    app.add_flag("-q,--quiet", options.quiet,
                 "print nothing but warnings and errors (for a batch: no progress, no table, one error "
                 "line per failed file)");
    app.add_flag("-r,--recursive", options.recursive,
                 "batch: also export the files in the folders' subfolders");
    // The upper bound is the same kMostJobs that the static_assert ties to the pending-file table.
    app.add_option("-j,--jobs", options.jobs, "batch: files exported at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1, kMostJobs).description(""));
    app.add_option("--report", options.report,
                   "batch: also write a report of every file, as JSON (FILE.json) or as one page with "
                   "a sortable table and, with --preview, the pictures (FILE.html)")
        ->type_name("FILE")
        ->check(kNotAnOption & kReportName);
    // Defined so that it appears in the help and is accepted by the parser. The scan in
    // parseCommandLine answers it before parsing.
    app.add_flag("--version", options.version, "print the version of this tool and of the module, and exit");
    // A flag given twice is as likely a mistake as an option given twice.
    for (CLI::Option *option : app.get_options()) option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string> &arguments, std::uint64_t defaultMaxMemory) {
    Options options;
    // Defaults go in before the options are bound, so CLI11 overwrites only the values actually
    // given.
    options.maxMemory = defaultMaxMemory;
    options.timeout = kDefaultTimeoutSeconds;
    std::string layers = "pack";
    std::string preview;
    CLI::App app(
        "Exports a model file to RWX through the quarnel export module, loaded and driven as a "
        "modelling host does. Each mesh of the model becomes one patch.",
        "quarnel-export");
    app.footer(footer());
    // Sets the throw policy as the default for options added afterwards. The loop in defineOptions
    // then extends it to every option, flags included.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    defineOptions(app, options, layers, preview);

    // --version needs no input.
    for (const std::string &argument : arguments) {
        // Arguments after "--" are inputs, so a file named --version there is exported, not
        // answered.
        if (argument == "--") break;
        if (argument == "--version") {
            options.version = true;
            // Returning here skips the parse, so "--version" works without the required INPUT and
            // whatever else is on the line.
            return {options, kExitSuccess, {}};
        }
    }
    // CLI11's vector overload of parse takes the arguments in reverse order, last one first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp &) {
        // Help is a success: the caller prints the text and leaves with code 0.
        return {std::nullopt, kExitSuccess, app.help()};
    } catch (const CLI::ParseError &error) {
        // Covers unknown options, failed validators, a repeated option and a missing INPUT, with
        // CLI11's message kept.
        return {std::nullopt, kExitUsage,
                "quarnel-export: error: " + std::string(error.what()) + " (see quarnel-export --help)\n"};
    }
    // The dereference relies on IsMember having already limited layers to pack, groups or single.
    options.layers = *parseLayerMode(layers);
    // count tells "--preview" alone, which gives an empty name, from no --preview at all, which
    // leaves nullopt.
    if (app.count("--preview") > 0) options.preview = preview;

    const auto usage = [](const std::string &message) {
        return CommandLine{std::nullopt, kExitUsage,
                           "quarnel-export: error: " + message + " (see quarnel-export --help)\n"};
    };
    // The error_code overloads make a path that cannot be examined count as not a folder, instead
    // of throwing.
    std::error_code failed;
    // An empty output gives false here, as is_directory of "" finds nothing.
    const bool folderOutput =
        options.output.ends_with('/') || std::filesystem::is_directory(options.output, failed);
    bool folderInput = false;
    for (const std::string &input : options.inputs)
        folderInput |= std::filesystem::is_directory(input, failed);
    // One file with -o naming an existing folder without the slash stays a
    // single export, refused as it always was: only the slash asks for a
    // folder then.
    options.batch = options.inputs.size() > 1 || options.output.ends_with('/') ||
                    (folderInput && !options.output.empty());
    if (!options.batch) {
        // INPUT is required, so inputs is never empty here.
        options.input = options.inputs.front();
        // These options only shape a batch, so a single export that names them is a usage error
        // rather than a silent no-op.
        for (const char *batchOnly : {"--recursive", "--jobs", "--report"})
            if (app.count(batchOnly) > 0)
                return usage(std::string(batchOnly) +
                             " is for a batch: several inputs or a folder, with -o FOLDER/");
        return {options, kExitSuccess, {}};
    }
    // Checked before the general message so that a user who meant one input is told which argument
    // was extra.
    if (options.output.empty() && options.inputs.size() > 1)
        return usage("a second input (" + options.inputs[1] +
                     ") was not expected without an output folder: several inputs are written to one, "
                     "give -o FOLDER/");
    if (options.output.empty() || options.output == "-")
        return usage("several inputs or a folder are written to a folder: give -o FOLDER/");
    // The path exists but is not a folder, or it does not exist and has no trailing slash to ask
    // for one.
    if (!folderOutput)
        return usage("several inputs or a folder are written to a folder: " + options.output +
                     " is not one (end it with / to make it)");
    // A batch derives one picture per file from each output, so only the empty name of a bare
    // --preview is allowed.
    if (options.preview && !options.preview->empty())
        return usage("--preview " + *options.preview +
                     " names one picture, but a batch makes one per file: give --preview alone");
    return {options, kExitSuccess, {}};
}

}  // namespace quarnel::host
