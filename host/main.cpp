// quarnel-export: turns a model file into RWX through the export module,
// loading and driving the module exactly as a modelling host does.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/capacity_check.h"
#include "host/export_driver.h"
#include "host/module_loader.h"
#include "host/options.h"
#include "reader/rwx_reader.h"
#include "host/scene_import.h"
#include "host/summary.h"
#include "host/verify.h"

namespace quarnel::host {
namespace {

int fail(int code, const std::string &message) {
    std::fprintf(stderr, "quarnel-export: error: %s\n", message.c_str());
    return code;
}

void warn(const std::string &message) {
    std::fprintf(stderr, "quarnel-export: warning: %s\n", message.c_str());
}

std::string defaultOutput(const std::string &input, const std::string &extension) {
    return std::filesystem::path(input).filename().replace_extension(extension).string();
}

std::string notOpenedReason(const std::string &output) {
    const std::filesystem::path parent = std::filesystem::path(output).parent_path();
    std::error_code failed;
    if (!parent.empty() && !std::filesystem::is_directory(parent, failed))
        return "the folder " + parent.string() + " does not exist";
    if (std::filesystem::is_directory(output, failed)) return "it is a folder";
    return "the module could not open it for writing";
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(const std::vector<std::string> &arguments) {
    std::string error;
    const std::optional<Options> options = parseOptions(arguments, &error);
    if (!options) return fail(kExitUsage, error + " (see quarnel-export --help)");
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        return kExitSuccess;
    }

    Summary summary;
    summary.modulePath = options->module.empty() ? defaultModulePath() : options->module;
    const std::optional<LoadedModule> module = LoadedModule::load(summary.modulePath, &error);
    if (!module) return fail(kExitModule, error);
    summary.description = module->description();
    summary.extension = module->extension();

    summary.input = options->input;
    auto start = std::chrono::steady_clock::now();
    const std::optional<Scene> scene = importScene(options->input, &error);
    if (!scene) return fail(kExitInput, error);
    summary.readSeconds = secondsSince(start);
    if (scene->meshes.empty())
        return fail(kExitInput, options->input + " holds no triangles to export" +
                                    (scene->skippedPrimitives > 0 ? " (only points and lines)" : ""));

    const Capacities capacities = moduleCapacities();
    const std::optional<LayerPlan> plan =
        planLayers(*scene, options->layers, capacities.layerTriangles, capacities.layerCount, &error);
    if (!plan) return fail(kExitUsage, error);
    const ExportOutcome outcome = predictExport(*plan, capacities);
    for (const std::string &warning : outcome.warnings()) warn(warning);

    summary.output =
        options->output.empty() ? defaultOutput(options->input, summary.extension) : options->output;
    start = std::chrono::steady_clock::now();
    const ExportResult result = runExport(module->descriptor(), *plan, summary.output);
    summary.exportSeconds = secondsSince(start);
    if (result == ExportResult::notOpened)
        return fail(kExitOutput, "cannot write " + summary.output + ": " + notOpenedReason(summary.output));
    if (result == ExportResult::passesNeverEnd)
        return fail(kExitModule, "the module never finished a layer; " + summary.output + " is incomplete");

    std::error_code failed;
    summary.bytesWritten = std::filesystem::file_size(summary.output, failed);
    int code = kExitSuccess;
    if (result == ExportResult::incomplete) {
        code = fail(
            kExitIncomplete,
            "the module reported an incomplete export: " + summary.output + " holds only part of the model" +
                (outcome.dropped() == 0 ? " (writing the file failed)" : " (see the warnings above)"));
    }

    if (options->verify) {
        start = std::chrono::steady_clock::now();
        const std::optional<std::string> bytes = reader::readFile(summary.output);
        VerifyReport report;
        if (bytes)
            report = verifyExport(*plan, *bytes);
        else
            report.differences = {"cannot read " + summary.output + " back"};
        summary.verifySeconds = secondsSince(start);
        summary.verified = report.ok;
        summary.verifiedTriangles = report.trianglesFound;
        if (!report.ok) {
            for (const std::string &difference : report.differences)
                std::fprintf(stderr, "quarnel-export: verify: %s\n", difference.c_str());
            code = fail(kExitIncomplete, summary.output + " does not hold the whole model (see above)");
        }
    }
    if (!options->quiet)
        std::fputs(summaryText(summary, *scene, *plan, outcome, options->verify).c_str(), stdout);
    return code;
}

}  // namespace
}  // namespace quarnel::host

int main(int argc, char **argv) {
    return quarnel::host::run(std::vector<std::string>(argv + 1, argv + argc));
}
