// Runs a batch's jobs, so many at once, through a runner that turns one job
// into its Outcome. The runner is called from several threads at once; a
// runner that throws makes that file a failure, never the batch's end.
#pragma once

#include <functional>
#include <vector>

#include "host/batch/outcome.h"
#include "host/batch/progress.h"

namespace quarnel::host::batch {

using JobRunner = std::function<Outcome(const Job &)>;

// The outcomes in the jobs' order. `parallel` below 1 means one job per
// core. Progress, if given, hears of each start and finish from one thread
// at a time and is ticked while jobs run; it is finished at the end.
std::vector<Outcome> runJobs(const std::vector<Job> &jobs, int parallel, const JobRunner &runner,
                             Progress *progress);

}  // namespace quarnel::host::batch
