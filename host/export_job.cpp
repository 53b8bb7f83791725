/*
 * One worker's export runs in a fixed order: import, plan, hand over, predict the outcome and
 * warnings, export, check the written file against the prediction, then verify on request. Each
 * failure returns early through failed with a verdict and a sentence, and keeps whatever summary
 * was filled in up to that point. JobReport travels as bytes through WireWriter and WireReader,
 * and decode reads the fields in the same order encode writes them. exitCodeOf maps a verdict to
 * the tool's exit code. workerResult turns the end of an isolated worker run into either the
 * decoded report or an exit code with its sentence.
 */
#include "host/export_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/capacity_check.h"
#include "host/exit_codes.h"
#include "host/export_driver.h"
#include "host/handover.h"
#include "host/scene_import.h"
#include "host/verify.h"
#include "reader/rwx_reader.h"

namespace quarnel::host {
namespace {

// Only the first eight layers get a line in the summary, though patches are counted for every
// layer.
constexpr std::size_t kListedLayers = 8;
// Distinct positions counted in a whole model before the count says "at
// least": about 100 MB of hash set and a second or two at most.
constexpr std::size_t kMostCountedPositions = 2'000'000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// No file the module writes can be larger: every block lists at most all
// positions (a line of at most 160 bytes: three coordinates of up to 45
// characters) and its triangles twice (lines of at most 40 bytes).
std::uint64_t mostFileBytes(const Capacities &capacities) {
    // For example, 2 layers, 10 positions and 5 triangles per layer give 4096 + 2 × (256 + 1600 +
    // 400) = 8608 bytes.
    return 4096 + capacities.layerCount *
                      (256 + capacities.exportPositions * 160 + 2 * capacities.layerTriangles * 40);
}

// Takes the report by value, so the summary fields filled before the failure travel with it.
JobReport failed(JobReport report, JobVerdict verdict, std::string error) {
    report.verdict = verdict;
    report.error = std::move(error);
    return report;
}

void describeScene(const Scene &scene, const LayerPlan &plan, Summary &summary) {
    summary.format = scene.format;
    summary.meshes = scene.meshes.size();
    summary.groups = scene.groups.size();
    summary.skippedPrimitives = scene.skippedPrimitives;
    summary.layerMode = layerModeName(plan.mode);
    summary.plannedLayers = plan.layers.size();
    for (const PlannedLayer &layer : plan.layers) {
        summary.patches += layer.patches.size();
        if (summary.listedLayers.size() < kListedLayers)
            summary.listedLayers.push_back(std::to_string(layer.patches.size()) +
                                           (layer.patches.size() == 1 ? " patch, " : " patches, ") +
                                           std::to_string(layer.triangleCount) +
                                           (layer.triangleCount == 1 ? " triangle" : " triangles"));
    }
}

// Sums the triangle counts of every block in the parsed file. This is the number compared with the
// predicted written total.
std::uint64_t pairsIn(const reader::Model &model) {
    std::uint64_t pairs = 0;
    for (const reader::Prototype &block : model.prototypes) pairs += block.triangles.size();
    return pairs;
}

}  // namespace

JobReport runExportJob(const LoadedModule &module, const std::string &modulePath, const JobRequest &request) {
    JobReport report;
    Summary &summary = report.summary;
    summary.modulePath = modulePath;
    summary.description = module.description();
    summary.extension = module.extension();
    summary.input = request.input;
    summary.output = request.shownOutput;

    auto start = std::chrono::steady_clock::now();
    std::string error;
    const std::optional<Scene> scene = importScene(request.input, &error);
    if (!scene) return failed(std::move(report), JobVerdict::unreadable, error);
    // A scene that reads but has no meshes is unreadable too. The note in parentheses is added
    // only when points or lines were skipped.
    if (scene->meshes.empty())
        return failed(std::move(report), JobVerdict::unreadable,
                      request.input + " holds no triangles to export" +
                          (scene->skippedPrimitives > 0 ? " (only points and lines)" : ""));

    const Capacities capacities = moduleCapacities();
    const std::optional<LayerPlan> plan =
        planLayers(*scene, request.layers, capacities.layerTriangles, capacities.layerCount, &error);
    if (!plan) return failed(std::move(report), JobVerdict::planFailed, error);
    describeScene(*scene, *plan, summary);
    // The handover is built once and used for the prediction, the export and the verification, so
    // all three see the same triangles.
    const Handover handover = handOver(*plan, capacities);
    const ExportOutcome outcome = predictExport(handover, capacities);
    report.warnings = outcome.warnings();
    const PositionCount modelPositions = countModelPositions(*scene, kMostCountedPositions);
    // readSeconds covers the import, the plan, the prediction and the position count, not only the
    // reading.
    summary.readSeconds = secondsSince(start);
    summary.triangles = outcome.triangles();
    summary.degenerate = outcome.total(&LayerOutcome::degenerate);
    summary.leftOut = outcome.dropped();
    summary.modelPositions = modelPositions.count;
    summary.modelPositionsComplete = modelPositions.complete;
    summary.takenPositions = outcome.takenPositions;
    summary.positionCapacity = capacities.exportPositions;

    start = std::chrono::steady_clock::now();
    // errno is cleared so that a non-zero value after a failed open can be reported. The reason is
    // added only when errno is set.
    errno = 0;
    const ExportResult result = runExport(module.descriptor(), handover, request.writePath);
    summary.exportSeconds = secondsSince(start);
    if (result == ExportResult::notOpened)
        return failed(std::move(report), JobVerdict::writeFailed,
                      "cannot write " + request.shownOutput + ": the module could not open the file" +
                          (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
    if (result == ExportResult::passesNeverEnd)
        return failed(std::move(report), JobVerdict::moduleFault,
                      "the module never finished a layer; nothing was put in place");

    // The module's -1 covers a failed write as well as a full position
    // table; what the file holds tells them apart.
    struct stat info;
    if (stat(request.writePath.c_str(), &info) != 0)
        return failed(std::move(report), JobVerdict::writeFailed,
                      "cannot read back what the module wrote: " + std::string(std::strerror(errno)));
    // A correct module cannot write more than mostFileBytes, so a larger file is treated as the
    // module's fault.
    if (static_cast<std::uint64_t>(info.st_size) > mostFileBytes(capacities))
        return failed(std::move(report), JobVerdict::moduleFault,
                      "the module wrote a file larger than any it can write; nothing was put in place");
    summary.bytesWritten = static_cast<std::uint64_t>(info.st_size);
    // A file that cannot be read becomes an empty string. parseModel then fails, and
    // summary.written keeps its default.
    const std::string bytes = reader::readFile(request.writePath).value_or("");
    std::string fault;
    const std::optional<reader::Model> written = reader::parseModel(bytes, &fault);
    if (written) summary.written = pairsIn(*written);
    // The module's incomplete answer is accepted as a full position table only when overflow was
    // predicted and the file parses complete with exactly the predicted written count. Otherwise
    // it is taken as a failed write. For example, if overflow was predicted with 120 written and
    // the file holds 120, the job continues and ends as incomplete.
    const bool writeFailed = result == ExportResult::incomplete &&
                             (!outcome.positionsOverflow() || !written || !written->complete ||
                              summary.written != outcome.total(&LayerOutcome::written));
    if (writeFailed)
        return failed(std::move(report), JobVerdict::writeFailed,
                      "cannot write " + request.shownOutput +
                          ": writing the file failed (the disk may be full); nothing was put in place");
    // Reached after a complete answer or an explained incomplete one. Either way, the file must
    // parse back complete.
    if (!written || !written->complete)
        return failed(std::move(report), JobVerdict::moduleFault,
                      "the module reported a complete export, but its file does not read back" +
                          (written ? std::string() : ": " + fault));
    // Checked only once the file reads back sound, so a file with no triangles is told apart from
    // a damaged one.
    if (summary.written == 0)
        return failed(std::move(report), JobVerdict::nothingWritten,
                      "no triangle of " + request.input + " could be written (" +
                          std::to_string(summary.degenerate) + " degenerate, " +
                          std::to_string(summary.leftOut) + " left out); nothing was put in place");

    report.verdict = JobVerdict::complete;
    // Degenerate triangles alone do not make the export incomplete. Dropped triangles or the
    // module's -1 answer do.
    if (outcome.dropped() > 0 || result == ExportResult::incomplete) {
        report.verdict = JobVerdict::incomplete;
        report.error = "the export is incomplete: " + request.shownOutput +
                       " holds only part of the model (see the warnings above)";
    }
    // Verification uses the bytes already read rather than reading the file again. It can only
    // turn complete into incomplete: an incomplete verdict keeps its first sentence but still
    // gains the differences.
    if (request.verify) {
        start = std::chrono::steady_clock::now();
        const VerifyReport verified = verifyExport(handover, capacities, bytes);
        summary.verifySeconds = secondsSince(start);
        summary.verifyRan = true;
        summary.verified = verified.ok;
        summary.verifiedTriangles = verified.trianglesFound;
        if (!verified.ok) {
            report.differences = verified.differences;
            if (report.verdict == JobVerdict::complete) {
                report.verdict = JobVerdict::incomplete;
                report.error = request.shownOutput + " does not hold the whole model (see above)";
            }
        }
    }
    return report;
}

// The field order here must match decode's exactly.
std::string JobReport::encode() const {
    WireWriter out;
    out.put(static_cast<std::uint64_t>(verdict));
    out.put(error);
    out.put(warnings);
    out.put(differences);
    summary.write(out);
    return out.bytes();
}

std::optional<JobReport> JobReport::decode(const std::string &bytes) {
    WireReader in(bytes);
    JobReport report;
    std::uint64_t verdict = 0;
    in.get(verdict);
    in.get(report.error);
    in.get(report.warnings);
    in.get(report.differences);
    report.summary.read(in);
    // Read failures are checked once, after every field has been read. A verdict number beyond the
    // last JobVerdict is rejected as well.
    if (in.failed() || verdict > static_cast<std::uint64_t>(JobVerdict::nothingWritten)) return std::nullopt;
    report.verdict = static_cast<JobVerdict>(verdict);
    return report;
}

int exitCodeOf(JobVerdict verdict) {
    switch (verdict) {
    case JobVerdict::complete:
        return kExitSuccess;
    case JobVerdict::incomplete:
        return kExitIncomplete;
    case JobVerdict::planFailed:
        return kExitUsage;
    case JobVerdict::unreadable:
        return kExitInput;
    case JobVerdict::writeFailed:
        return kExitOutput;
    case JobVerdict::nothingWritten:
        return kExitNothingWritten;
    // moduleFault, and any value not listed above, gives kExitModule.
    default:
        return kExitModule;
    }
}

namespace {

// Shown in GiB when it is an exact multiple of 2^30, else in MiB when it is a multiple of 2^20,
// else in bytes. For example, 1,610,612,736 gives "1536 MiB", and 0 gives "0 GiB".
std::string size(std::uint64_t bytes) {
    if (bytes % (std::uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
    if (bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// %g drops trailing zeros, so 30 gives "30 s" and 2.5 gives "2.5 s".
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

}  // namespace

// Only a run that finished has bytes to decode. Every other ending yields no report, just an exit
// code and a sentence.
WorkerResult workerResult(const IsolatedRun &run, const std::string &input, const Limits &limits) {
    switch (run.end) {
    case RunEnd::timedOut:
        return {std::nullopt, kExitTimeout,
                "reading " + input + " did not finish in " + seconds(limits.seconds) +
                    ": the file may be damaged (--timeout sets the limit); nothing was written"};
    case RunEnd::outOfMemory:
        return {std::nullopt, kExitMemory,
                "the importer used more than " + size(limits.memoryBytes) + " reading " + input +
                    " (--max-memory sets the limit); nothing was written"};
    case RunEnd::interrupted:
        return {std::nullopt, kExitCrashed,
                "reading " + input + " was interrupted (" + run.how + "); nothing was written"};
    case RunEnd::crashed:
        return {std::nullopt, kExitCrashed,
                "the importer crashed reading " + input + " (" + run.how + "); nothing was written"};
    case RunEnd::finished:
        break;
    }
    std::optional<JobReport> report = JobReport::decode(run.bytes);
    if (!report)
        return {std::nullopt, kExitCrashed, "the worker sent back a damaged report; nothing was written"};
    const int code = exitCodeOf(report->verdict);
    return {std::move(report), code, {}};
}

}  // namespace quarnel::host
