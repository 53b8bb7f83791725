/*
 * Runs each job through the runner on a pool of threads. The workers take indices from a shared
 * counter under one mutex, so each job runs once and its outcome lands at its own index. The
 * calling thread waits on a condition variable, waking at least every Progress::kRedrawInterval to
 * tick the progress, until every job has finished. It then joins the workers and finishes the
 * progress. Progress's started and finished calls are made with the mutex held.
 */
#include "host/batch/scheduler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quarnel::host::batch {
namespace {

// Only exceptions derived from std::exception become an outcome with kExitCrashed and the message;
// any other exception propagates.
Outcome runGuarded(const JobRunner &runner, const Job &job) {
    try {
        return runner(job);
    } catch (const std::exception &caught) {
        Outcome outcome;
        outcome.exitCode = kExitCrashed;
        outcome.reason = std::string("the batch could not run this file: ") + caught.what();
        return outcome;
    }
}

}  // namespace

std::vector<Outcome> runJobs(const std::vector<Job> &jobs, int parallel, const JobRunner &runner,
                             Progress *progress) {
    std::vector<Outcome> outcomes(jobs.size());
    // hardware_concurrency may return 0, so at least one worker is used.
    if (parallel < 1) parallel = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // There are never more threads than jobs. With no jobs no thread starts and the wait loop
    // below ends at once, since 0 == 0.
    const std::size_t workers = std::min(jobs.size(), static_cast<std::size_t>(parallel));

    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t finished = 0;
    auto work = [&] {
        for (;;) {
            std::size_t index;
            {
                const std::lock_guard<std::mutex> held(lock);
                // next == jobs.size() means every job has been handed out, so this worker ends.
                if (next == jobs.size()) return;
                index = next++;
                if (progress != nullptr) progress->started(jobs[index]);
            }
            // The runner is called without the lock, so jobs run at the same time.
            Outcome outcome = runGuarded(runner, jobs[index]);
            const std::lock_guard<std::mutex> held(lock);
            outcomes[index] = std::move(outcome);
            if (progress != nullptr) progress->finished(jobs[index], outcomes[index]);
            ++finished;
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    {
        std::unique_lock<std::mutex> held(lock);
        while (finished < jobs.size()) {
            // The timeout lets tick run at regular intervals even while no job finishes.
            changed.wait_for(held, std::chrono::duration<double>(Progress::kRedrawInterval));
            if (progress != nullptr) progress->tick();
        }
    }
    for (std::thread &thread : threads) thread.join();
    if (progress != nullptr) progress->finish();
    return outcomes;
}

}  // namespace quarnel::host::batch
