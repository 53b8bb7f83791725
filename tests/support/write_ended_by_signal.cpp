/*
 * Forks a child with a file-size limit and turns the SIGXFSZ that the limit raises into SIGTERM.
 * The parent's wait status then shows a write ended by a signal midway.
 */
#include "tests/support/write_ended_by_signal.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarnel::testing {
namespace {

void endBySigterm(int) { raise(SIGTERM); }

}  // namespace

int writeEndedBySignal(const std::function<void()> &write) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const rlimit small{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &small);
        signal(SIGXFSZ, endBySigterm);
        write();
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace quarnel::testing
