// quarnel-export: turns a model file, or a batch of them, into RWX through
// the export module, loading and driving the module exactly as a modelling
// host does. The
// import and the export run in a worker process under a memory and a time
// limit; the output is put in place only when the export is sound.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/batch_export.h"
#include "host/export_job.h"
#include "host/isolated_run.h"
#include "host/module_loader.h"
#include "host/options.h"
#include "host/output_target.h"
#include "host/preview_step.h"
#include "host/scene_import.h"

#ifndef QUARNEL_VERSION
#error "QUARNEL_VERSION must be defined by the build"
#endif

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

int printVersion(const Options &options) {
    std::printf("quarnel-export %s\n", QUARNEL_VERSION);
    const std::string path = options.module.empty() ? defaultModulePath() : options.module;
    std::string error;
    const std::optional<LoadedModule> module = LoadedModule::load(path, &error);
    if (!module) return fail(kExitModule, error);
    std::printf("module %s, extension .%s, %s\n", module->description().c_str(), module->extension().c_str(),
                path.c_str());
    return kExitSuccess;
}

// Whether two paths name one existing file, however spelled.
bool sameFile(const std::string &a, const std::string &b) {
    std::error_code failed;
    if (std::filesystem::equivalent(a, b, failed)) return true;
    std::error_code failedA, failedB;
    const std::filesystem::path canonicalA = std::filesystem::weakly_canonical(a, failedA);
    const std::filesystem::path canonicalB = std::filesystem::weakly_canonical(b, failedB);
    return !failedA && !failedB && canonicalA == canonicalB;
}

int run(const std::vector<std::string> &arguments) {
    const CommandLine line = parseCommandLine(arguments, defaultMemoryLimit());
    if (!line.options) {
        std::fputs(line.text.c_str(), line.exitCode == kExitSuccess ? stdout : stderr);
        return line.exitCode;
    }
    const Options &options = *line.options;
    if (options.version) return printVersion(options);

    const std::string modulePath = options.module.empty() ? defaultModulePath() : options.module;
    std::string error;
    const std::optional<LoadedModule> module = LoadedModule::load(modulePath, &error);
    if (!module) return fail(kExitModule, error);
    if (options.batch) return runBatch(options, *module, modulePath);

    if (const std::optional<std::string> fault = unreadableReason(options.input)) {
        std::error_code failed;
        const std::string hint = std::filesystem::is_directory(options.input, failed)
                                     ? " (to export the model files in it, give -o FOLDER/)"
                                     : "";
        return fail(kExitInput, "cannot read " + options.input + ": " + *fault + hint);
    }
    const std::string output =
        options.output.empty() ? defaultOutput(options.input, module->extension()) : options.output;
    std::optional<PreviewRequest> preview;
    if (!planPreview(options, output, &preview, &error)) return fail(kExitUsage, error);
    if (preview && sameFile(preview->picture, output))
        return fail(kExitUsage, "the preview " + preview->picture + " would overwrite the output");
    if (preview && sameFile(preview->picture, options.input))
        return fail(kExitUsage, "the preview " + preview->picture + " would overwrite the input");
    std::optional<OutputTarget> target = OutputTarget::prepare(output, options.input, &error);
    if (!target) return fail(kExitOutput, error);

    JobRequest request;
    request.input = options.input;
    request.writePath = target->temporaryPath();
    request.shownOutput = target->toStandardOutput() ? "standard output" : output;
    request.layers = options.layers;
    request.verify = options.verify;
    const IsolatedRun worker = runIsolated({options.maxMemory, options.timeout}, [&] {
        return runExportJob(*module, modulePath, request).encode();
    });
    WorkerResult result = workerResult(worker, options.input, {options.maxMemory, options.timeout});
    if (!result.report) return fail(result.exitCode, result.error);
    std::optional<JobReport> &report = result.report;

    for (const std::string &warning : report->warnings) warn(warning);
    int code = result.exitCode;
    if (code != kExitSuccess && code != kExitIncomplete) return fail(code, report->error);

    // Drawn from the finished file before it is put in place, so that a
    // model sent to standard output has its picture too.
    std::optional<std::string> previewFault;
    if (preview) {
        const auto start = std::chrono::steady_clock::now();
        previewFault = writePreview(target->temporaryPath(), request.shownOutput, *preview);
        report->summary.pictureSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!previewFault) report->summary.picture = preview->picture;
    }

    const std::optional<std::uint64_t> placed = target->commit(&error);
    if (!placed) return fail(kExitOutput, error);
    report->summary.bytesWritten = *placed;
    for (const std::string &difference : report->differences)
        std::fprintf(stderr, "quarnel-export: verify: %s\n", difference.c_str());
    if (code != kExitSuccess) fail(code, report->error);
    if (previewFault) {
        fail(kExitPreview, "the model file is written, but its preview could not be made: " + *previewFault);
        if (code == kExitSuccess) code = kExitPreview;
    }
    // The summary goes to stdout, unless the model file itself does.
    if (!options.quiet)
        std::fputs(summaryText(report->summary).c_str(), target->toStandardOutput() ? stderr : stdout);
    return code;
}

}  // namespace
}  // namespace quarnel::host

int main(int argc, char **argv) {
    // A closed standard output is an error to report, not a reason to die.
    signal(SIGPIPE, SIG_IGN);
    return quarnel::host::run(std::vector<std::string>(argv + 1, argv + argc));
}
