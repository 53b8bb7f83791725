// One file's whole export, as a worker process runs it: import the model,
// plan its layers, hand the module what it can take, write through the
// module to a path the caller chose, read the file back, and verify it on
// request. Everything the caller needs to report on it comes back in one
// JobReport, which travels between processes as bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/isolated_run.h"
#include "host/layer_plan.h"
#include "host/module_loader.h"
#include "host/summary.h"
#include "host/wire.h"

namespace quarnel::host {

struct JobRequest {
    std::string input;
    std::string writePath;    // where the module writes: a temporary file the caller owns
    std::string shownOutput;  // the output as the person named it, for messages
    LayerMode layers = LayerMode::pack;
    bool verify = false;
};

enum class JobVerdict : std::uint64_t {
    complete,        // the whole model is in the file (and verified, when asked)
    incomplete,      // a sound file without part of the model, or --verify found a difference
    planFailed,      // the layer plan cannot be made (groups past the module's layers)
    unreadable,      // the model cannot be read or holds no triangles
    writeFailed,     // writing the file failed
    moduleFault,     // the module misbehaved
    nothingWritten,  // the file holds no triangle
};

struct JobReport {
    JobVerdict verdict = JobVerdict::moduleFault;
    std::string error;                     // the sentence saying why, for every verdict but complete
    std::vector<std::string> warnings;     // what the module would leave out, before the export
    std::vector<std::string> differences;  // what --verify found
    Summary summary;

    std::string encode() const;
    // Nothing for bytes that are not a whole report.
    static std::optional<JobReport> decode(const std::string &bytes);
};

JobReport runExportJob(const LoadedModule &module, const std::string &modulePath, const JobRequest &request);

// The tool's exit code for a worker's verdict.
int exitCodeOf(JobVerdict verdict);

// What a worker that ran `input` under `limits` brought back: its report,
// or why there is none (the exit code and the sentence, ending with
// "nothing was written"), for one export or one file of a batch alike.
struct WorkerResult {
    std::optional<JobReport> report;
    int exitCode = 0;
    std::string error;
};
WorkerResult workerResult(const IsolatedRun &run, const std::string &input, const Limits &limits);

}  // namespace quarnel::host
