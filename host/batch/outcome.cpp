#include "host/batch/outcome.h"

#include <algorithm>

namespace quarnel::host::batch {

const char *statusName(Status status) {
    switch (status) {
    case Status::ok:
        return "ok";
    case Status::incomplete:
        return "incomplete";
    case Status::failed:
        return "failed";
    }
    return "failed";
}

namespace {

// How bad a failure is: its code, but a missing picture, whose model file
// is in place, below every failure that left no model.
int severity(int code) { return code == kExitPreview ? kExitUsage - 1 : code; }

}  // namespace

int batchExitCode(const std::vector<Outcome> &outcomes) {
    int code = 0;
    bool failed = false;
    for (const Outcome &outcome : outcomes) {
        if (outcome.status == Status::incomplete && !failed) code = 1;
        if (outcome.status == Status::failed) {
            if (!failed || severity(outcome.exitCode) > severity(code)) code = outcome.exitCode;
            failed = true;
        }
    }
    return failed && code < kExitUsage ? kExitUsage : code;
}

}  // namespace quarnel::host::batch
