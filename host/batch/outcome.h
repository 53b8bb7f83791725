// What a batch works on and what it learns about each file. A job runner (the
// isolated worker, or a child process of the export tool) fills one Outcome per
// Job; progress, the summary table and the reports read only these records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/exit_codes.h"

namespace quarnel::host::batch {

struct Job {
    std::string input;
    std::string output;
};

enum class Status { ok, incomplete, failed };

struct Outcome {
    Status status = Status::failed;
    int exitCode = 0;             // the single-file exit code that this file's run ended with
    std::string reason;           // empty when ok; for a person otherwise
    std::uint64_t triangles = 0;  // written to the output
    std::uint64_t positions = 0;  // distinct positions in the output
    std::uint64_t layers = 0;     // layers the output's clump instances
    std::uint64_t bytes = 0;      // size of the output
    double seconds = 0;
    std::optional<std::string> preview;  // a PNG of the output, when one was made
};

const char *statusName(Status status);

// The worst that happened: 0 when every file is complete, 1 when some are
// incomplete and none failed, otherwise the code of the worst failure, the
// highest one, except that a missing picture (10: the model file itself is
// written) ranks below every other failure. Never below 2, so a failure is
// never told as success or as an incomplete file. An empty batch is a
// success.
int batchExitCode(const std::vector<Outcome> &outcomes);

}  // namespace quarnel::host::batch
