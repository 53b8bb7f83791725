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

int batchExitCode(const std::vector<Outcome> &outcomes) {
    int code = 0;
    bool failed = false;
    for (const Outcome &outcome : outcomes) {
        if (outcome.status == Status::incomplete && !failed) code = 1;
        if (outcome.status == Status::failed) {
            code = failed ? std::max(code, outcome.exitCode) : outcome.exitCode;
            failed = true;
        }
    }
    return failed ? std::max(code, 2) : code;
}

}  // namespace quarnel::host::batch
