// The batch's exit code over tables of outcomes.
#include "host/batch/outcome.h"

#include <gtest/gtest.h>

namespace quarnel::host::batch {
namespace {

Outcome outcome(Status status, int code) {
    Outcome made;
    made.status = status;
    made.exitCode = code;
    return made;
}

TEST(BatchExitCode, IsTheWorstThatHappened) {
    const Outcome ok = outcome(Status::ok, 0);
    const Outcome incomplete = outcome(Status::incomplete, 1);
    const struct {
        std::vector<Outcome> outcomes;
        int expected;
    } cases[] = {
        {{}, 0},
        {{ok}, 0},
        {{ok, ok, ok}, 0},
        {{ok, incomplete, ok}, 1},
        {{incomplete, incomplete}, 1},
        {{ok, outcome(Status::failed, 3)}, 3},
        {{outcome(Status::failed, 3), incomplete}, 3},
        {{incomplete, outcome(Status::failed, 5), outcome(Status::failed, 3), ok}, 5},
        {{outcome(Status::failed, 4), outcome(Status::failed, kExitTimeout)}, kExitTimeout},
        {{outcome(Status::failed, kExitCrashed), outcome(Status::failed, 2)}, kExitCrashed},
        // A missing picture leaves the model in place: any other failure is
        // worse, though its code is higher.
        {{outcome(Status::failed, kExitPreview), outcome(Status::failed, kExitUsage)}, kExitUsage},
        {{outcome(Status::failed, kExitCrashed), outcome(Status::failed, kExitPreview)}, kExitCrashed},
        {{incomplete, outcome(Status::failed, kExitPreview)}, kExitPreview},
        // A failure that carries a success's or an incomplete file's code
        // still makes the batch a failure.
        {{ok, outcome(Status::failed, 0)}, 2},
        {{incomplete, outcome(Status::failed, 1)}, 2},
    };
    for (const auto &[outcomes, expected] : cases) {
        std::string listed;
        for (const Outcome &each : outcomes)
            listed += std::string(statusName(each.status)) + ":" + std::to_string(each.exitCode) + " ";
        EXPECT_EQ(batchExitCode(outcomes), expected) << listed;
    }
}

}  // namespace
}  // namespace quarnel::host::batch
