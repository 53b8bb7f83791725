#include "host/batch_export.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "host/batch/inputs.h"
#include "host/batch/measure.h"
#include "host/batch/progress.h"
#include "host/batch/report.h"
#include "host/batch/scheduler.h"
#include "host/batch/terminal_text.h"
#include "host/export_job.h"
#include "host/isolated_run.h"
#include "host/output_target.h"
#include "host/preview_step.h"
#include "host/scene_import.h"

namespace quarnel::host {
namespace {

int fail(int code, const std::string &message) {
    std::fprintf(stderr, "quarnel-export: error: %s\n", message.c_str());
    return code;
}

batch::Outcome failure(int code, std::string reason) {
    batch::Outcome outcome;
    outcome.status = batch::Status::failed;
    outcome.exitCode = code;
    outcome.reason = std::move(reason);
    return outcome;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// One file of the batch, exactly as a single export runs it: a temporary
// output beside the final one, the import and export in a worker forked
// from this process (so with its own copy of the module's state), the
// picture drawn from the finished file, and the output put in place only
// when sound.
class FileExport {
  public:
    FileExport(const Options &options, const LoadedModule &module, const std::string &modulePath)
        : options_(options), module_(module), modulePath_(modulePath) {}

    batch::Outcome operator()(const batch::Job &job) {
        const auto start = std::chrono::steady_clock::now();
        batch::Outcome outcome = exportFile(job);
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return outcome;
    }

  private:
    batch::Outcome exportFile(const batch::Job &job) {
        if (const std::optional<std::string> fault = unreadableReason(job.input))
            return failure(kExitInput, "cannot read " + job.input + ": " + *fault);
        std::string error;
        std::optional<PreviewRequest> preview;
        if (!planPreview(options_, job.output, &preview, &error)) return failure(kExitUsage, error);
        std::optional<OutputTarget> target = OutputTarget::prepare(job.output, job.input, &error);
        if (!target) return failure(kExitOutput, error);

        JobRequest request;
        request.input = job.input;
        request.writePath = target->temporaryPath();
        request.shownOutput = job.output;
        request.layers = options_.layers;
        request.verify = options_.verify;
        const Limits limits{options_.maxMemory, options_.timeout};
        const IsolatedRun worker =
            runIsolated(limits, [&] { return runExportJob(module_, modulePath_, request).encode(); });
        const WorkerResult result = workerResult(worker, job.input, limits);
        if (!result.report) return failure(result.exitCode, result.error);
        const JobReport &report = *result.report;
        if (result.exitCode != kExitSuccess && result.exitCode != kExitIncomplete)
            return failure(result.exitCode, report.error);

        batch::Outcome outcome;
        outcome.exitCode = result.exitCode;
        outcome.status = result.exitCode == kExitSuccess ? batch::Status::ok : batch::Status::incomplete;
        if (result.exitCode != kExitSuccess) {
            // What the module left out, and what --verify found, say why; a
            // batch prints no warnings of its own to point to.
            outcome.reason = report.error;
            const std::string pointer = " (see the warnings above)";
            if (outcome.reason.ends_with(pointer))
                outcome.reason.resize(outcome.reason.size() - pointer.size());
            std::vector<std::string> details = report.warnings;
            details.insert(details.end(), report.differences.begin(), report.differences.end());
            if (!details.empty()) outcome.reason += ": " + joined(details);
        }

        std::optional<std::string> previewFault;
        if (preview) {
            // One picture at a time: the drawing library's context is the
            // process's, not the thread's.
            const std::lock_guard<std::mutex> drawing(drawing_);
            previewFault = writePreview(target->temporaryPath(), job.output, *preview);
        }
        const std::optional<std::uint64_t> placed = target->commit(&error);
        if (!placed) return failure(kExitOutput, error);
        outcome.bytes = *placed;
        // Triangles as the worker read them back from the written file.
        outcome.triangles = report.summary.written;
        outcome.layers = report.summary.plannedLayers;
        outcome.positions = batch::distinctPositions(job.output);
        if (previewFault) {
            outcome.status = batch::Status::failed;
            outcome.exitCode = kExitPreview;
            outcome.reason = "the model file is written, but its preview could not be made: " + *previewFault;
        } else if (preview) {
            outcome.preview = preview->picture;
        }
        return outcome;
    }

    const Options &options_;
    const LoadedModule &module_;
    const std::string &modulePath_;
    std::mutex drawing_;
};

// `folder` absolute, with its links and "." and ".." resolved as far as it
// exists, and without a separator at the end.
std::filesystem::path resolvedFolder(const std::filesystem::path &folder) {
    std::error_code failed;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, failed);
    return resolved.has_filename() ? resolved : resolved.parent_path();
}

// Whether `path`'s folder does not exist yet and making the jobs' output
// folders makes it: it is one of them or a folder above one.
bool inAFolderMadeForTheOutputs(const std::string &path, const std::vector<batch::Job> &jobs) {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    if (std::filesystem::exists(folder, failed)) return false;
    const std::filesystem::path wanted = resolvedFolder(folder);
    std::set<std::filesystem::path> outputFolders;
    for (const batch::Job &job : jobs)
        outputFolders.insert(std::filesystem::absolute(job.output).parent_path());
    for (const std::filesystem::path &outputFolder : outputFolders)
        for (std::filesystem::path made = resolvedFolder(outputFolder); made != made.parent_path();
             made = made.parent_path())
            if (made == wanted) return true;
    return false;
}

}  // namespace

int runBatch(const Options &options, const LoadedModule &module, const std::string &modulePath) {
    for (const std::string &input : options.inputs) {
        std::error_code failed;
        if (!std::filesystem::exists(input, failed))
            return fail(kExitInput, "cannot read " + input + ": no such file or folder");
    }
    std::string error;
    const batch::CollectOptions collect{options.output, module.extension(), options.recursive,
                                        batch::assimpReadsExtension};
    const std::optional<std::vector<batch::Job>> jobs = batch::collectJobs(options.inputs, collect, &error);
    if (!jobs) return fail(kExitUsage, error);
    if (jobs->empty())
        return fail(kExitInput, std::string("found no model file to export") +
                                    (options.recursive ? "" : " (--recursive also looks in subfolders)"));
    // The report is checked before anything is made, unless it goes in an
    // output folder that is made first.
    const bool reportWaitsForItsFolder =
        !options.report.empty() && inAFolderMadeForTheOutputs(options.report, *jobs);
    if (!options.report.empty() && !reportWaitsForItsFolder && !batch::canWriteReport(options.report, &error))
        return fail(kExitOutput, error);
    if (!batch::createOutputFolders(*jobs, &error)) return fail(kExitOutput, error);
    if (reportWaitsForItsFolder && !batch::canWriteReport(options.report, &error))
        return fail(kExitOutput, error);

    const auto start = std::chrono::steady_clock::now();
    batch::BatchResult result;
    result.jobs = *jobs;
    FileExport exportFile(options, module, modulePath);
    batch::Progress progress(batch::standardErrorSink(options.quiet), jobs->size());
    result.outcomes = batch::runJobs(*jobs, options.jobs, std::ref(exportFile), &progress);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const int code = batch::batchExitCode(result.outcomes);
    if (options.quiet) {
        for (std::size_t i = 0; i < jobs->size(); ++i)
            if (result.outcomes[i].status == batch::Status::failed)
                fail(result.outcomes[i].exitCode,
                     batch::printable((*jobs)[i].input + ": " + result.outcomes[i].reason));
    } else {
        std::fputs(batch::summaryTable(result).c_str(), stdout);
        std::fflush(stdout);
    }
    if (!options.report.empty() && !batch::writeReport(result, options.report, &error))
        return fail(code > kExitOutput ? code : kExitOutput, error);
    return code;
}

}  // namespace quarnel::host
