// Runs one job as a child process of a given command line, until the isolated
// worker takes its place: the child's exit code becomes the file's status, a
// signal or the time limit becomes its failure with the reason, and the
// figures come from reading the written file back.
#pragma once

#include <string>
#include <vector>

#include "host/batch/outcome.h"

namespace quarnel::host::batch {

struct ProcessCommand {
    // The program and its arguments; "{in}" and "{out}" in an argument stand
    // for the job's input and output.
    std::vector<std::string> arguments;
    double timeoutSeconds = 60;
};

// Never throws for a child's fault: a child that cannot be started, crashes,
// or outlives its time (killed with its whole process group) is a failed
// Outcome. What the child prints is kept to its last 64 KiB; the reason of a
// failure is its first line that says "error:" followed by any warnings,
// else its last line.
Outcome runProcessJob(const ProcessCommand &command, const Job &job);

// The figures of a written model file, as far as it can be read back.
void measureOutput(const std::string &path, Outcome *outcome);

}  // namespace quarnel::host::batch
