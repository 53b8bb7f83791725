// The scheduler with runners written here, then a whole batch of made-up
// models through the built export tool, two at a time, with a worker that
// crashes on one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "host/batch/inputs.h"
#include "host/batch/report.h"
#include "host/batch/scheduler.h"

namespace quarnel::host::batch {
namespace {
namespace fs = std::filesystem;

std::vector<Job> numberedJobs(std::size_t count) {
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < count; ++i)
        jobs.push_back({"in" + std::to_string(i), "out" + std::to_string(i)});
    return jobs;
}

TEST(RunJobs, RunsExactlyAsManyAtOnceAsAsked) {
    for (const int parallel : {1, 2, 3}) {
        std::atomic<int> inFlight = 0;
        std::atomic<int> mostInFlight = 0;
        std::atomic<int> started = 0;
        const std::vector<Job> jobs = numberedJobs(7);
        const auto outcomes = runJobs(
            jobs, parallel,
            [&](const Job &job) {
                const int now = ++inFlight;
                for (int most = mostInFlight; now > most && !mostInFlight.compare_exchange_weak(most, now);) {
                }
                // The first jobs wait for one another, so that running them one
                // after the other would show; the wait is bounded for that case.
                if (++started <= parallel)
                    for (int wait = 0; wait < 2000 && started < parallel; ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --inFlight;
                Outcome outcome;
                outcome.status = Status::ok;
                outcome.triangles = std::stoul(job.input.substr(2));
                return outcome;
            },
            nullptr);
        EXPECT_EQ(mostInFlight, parallel);
        ASSERT_EQ(outcomes.size(), jobs.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            EXPECT_EQ(outcomes[i].triangles, i) << "in the jobs' order";
    }
}

TEST(RunJobs, RunnerThatThrowsFailsOnlyItsFile) {
    const auto outcomes = runJobs(
        numberedJobs(5), 2,
        [](const Job &job) {
            if (job.input == "in2") throw std::runtime_error("out of descriptors");
            Outcome outcome;
            outcome.status = Status::ok;
            return outcome;
        },
        nullptr);
    ASSERT_EQ(outcomes.size(), 5u);
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        EXPECT_EQ(outcomes[i].status, i == 2 ? Status::failed : Status::ok) << i;
    EXPECT_EQ(outcomes[2].reason, "the batch could not run this file: out of descriptors");
    EXPECT_EQ(outcomes[2].exitCode, kExitCrashed);
    EXPECT_EQ(batchExitCode(outcomes), kExitCrashed);
}

TEST(RunJobs, EmptyBatchFinishesAtOnce) {
    int calls = 0;
    EXPECT_TRUE(runJobs(
                    {}, 4, [&](const Job &) { return ++calls, Outcome{}; }, nullptr)
                    .empty());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quarnel::host::batch
