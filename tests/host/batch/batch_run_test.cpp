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
#include "host/batch/process_runner.h"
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
    EXPECT_EQ(batchExitCode(outcomes), kExitNotStarted);
}

TEST(RunJobs, EmptyBatchFinishesAtOnce) {
    int calls = 0;
    EXPECT_TRUE(runJobs(
                    {}, 4, [&](const Job &) { return ++calls, Outcome{}; }, nullptr)
                    .empty());
    EXPECT_EQ(calls, 0);
}

class MadeUpModels : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quarnel-batch-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        write("models/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        write("models/kit/cube.obj",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
              "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
              "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n");
        write("models/kit/square.stl",
              "solid square\n"
              "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendfacet\n"
              "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n"
              "endsolid square\n");
        write("models/unreadable.obj", "this is not a model\n");
        // 7000 triangles that share no corner: 21000 positions, past the
        // module's 19999.
        std::string big;
        for (int i = 0; i < 7000; ++i)
            big += "v " + std::to_string(3 * i) + " 0 0\nv " + std::to_string(3 * i + 1) + " 0 0\nv " +
                   std::to_string(3 * i) + " 1 0\n";
        for (int i = 0; i < 7000; ++i)
            big += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
                   std::to_string(3 * i + 3) + "\n";
        write("models/too-many-positions.obj", big);
        write("models/crash-on-me.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        write("models/readme.txt", "not a model, not collected\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string &relative, const std::string &text) {
        fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
        std::ofstream(root_ + "/" + relative, std::ios::binary) << text;
    }

    std::string root_;
};

TEST_F(MadeUpModels, EveryGoodFileIsExportedAndEachBadOneFailsAlone) {
    std::string error;
    const auto jobs =
        collectJobs({root_ + "/models"}, {root_ + "/out", ".rwx", true, assimpReadsExtension}, &error);
    ASSERT_TRUE(jobs) << error;
    ASSERT_EQ(jobs->size(), 6u);
    ASSERT_TRUE(createOutputFolders(*jobs, &error)) << error;

    const ProcessCommand worker{
        {QUARNEL_BATCH_TEST_CHILD, "worker", "{in}", "-o", "{out}", "--verify", "--quiet"}, 120};
    BatchResult result;
    result.jobs = *jobs;
    std::FILE *log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    Progress progress({log, ProgressStyle::lines, 80, {}}, jobs->size());
    result.outcomes = runJobs(
        *jobs, 2, [&](const Job &job) { return runProcessJob(worker, job); }, &progress);
    std::rewind(log);
    std::string lines;
    for (int c; (c = std::fgetc(log)) != EOF;) lines += static_cast<char>(c);
    std::fclose(log);
    // One line per file, counted in the order they finished.
    for (std::size_t i = 0; i < jobs->size(); ++i) {
        const std::string counted = "[" + std::to_string(i + 1) + "/6] ";
        EXPECT_EQ(lines.find(counted), lines.rfind(counted)) << lines;
        EXPECT_NE(lines.find(counted), std::string::npos) << lines;
        EXPECT_NE(lines.find(" " + (*jobs)[i].input), std::string::npos) << lines;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 6) << lines;

    struct Expected {
        const char *input;
        Status status;
        int exitCode;
        const char *reason;  // in the reason
        std::uint64_t triangles, positions, layers;
    };
    const Expected expected[] = {
        {"models/crash-on-me.obj", Status::failed, 128 + SIGSEGV, "crashed: SIGSEGV", 0, 0, 0},
        {"models/kit/cube.obj", Status::ok, 0, "", 12, 8, 1},
        {"models/kit/square.stl", Status::ok, 0, "", 2, 4, 1},
        {"models/too-many-positions.obj", Status::incomplete, 1, "21000 distinct positions", 6666, 19999, 2},
        {"models/triangle.obj", Status::ok, 0, "", 1, 3, 1},
        {"models/unreadable.obj", Status::failed, 3, "cannot read ", 0, 0, 0},
    };
    for (std::size_t i = 0; i < jobs->size(); ++i) {
        const Outcome &outcome = result.outcomes[i];
        const Expected &wanted = expected[i];
        EXPECT_EQ((*jobs)[i].input, root_ + "/" + wanted.input);
        EXPECT_EQ(outcome.status, wanted.status) << wanted.input << ": " << outcome.reason;
        EXPECT_EQ(outcome.exitCode, wanted.exitCode) << wanted.input;
        EXPECT_NE(outcome.reason.find(wanted.reason), std::string::npos)
            << wanted.input << ": " << outcome.reason;
        EXPECT_EQ(outcome.triangles, wanted.triangles) << wanted.input;
        EXPECT_EQ(outcome.positions, wanted.positions) << wanted.input;
        EXPECT_EQ(outcome.layers, wanted.layers) << wanted.input;
        EXPECT_EQ(outcome.bytes > 0, wanted.status != Status::failed) << wanted.input;
        if (wanted.status != Status::failed) {
            std::error_code failed;
            EXPECT_EQ(fs::file_size((*jobs)[i].output, failed), outcome.bytes) << wanted.input;
        }
    }
    EXPECT_TRUE(fs::exists(root_ + "/out/kit/cube.rwx"));
    EXPECT_FALSE(fs::exists(root_ + "/out/crash-on-me.rwx"));
    EXPECT_EQ(batchExitCode(result.outcomes), 128 + SIGSEGV);

    ASSERT_TRUE(writeReport(result, root_ + "/report.json", &error)) << error;
    std::ifstream in(root_ + "/report.json");
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["exitCode"], 128 + SIGSEGV);
    EXPECT_EQ(report["totals"]["ok"], 3);
    EXPECT_EQ(report["totals"]["incomplete"], 1);
    EXPECT_EQ(report["totals"]["failed"], 2);
    EXPECT_EQ(report["totals"]["triangles"], 12 + 2 + 6666 + 1);
    ASSERT_EQ(report["files"].size(), 6u);
    EXPECT_EQ(report["files"][4]["status"], "failed");
    EXPECT_EQ(report["files"][4]["input"], root_ + "/models/crash-on-me.obj");
    EXPECT_EQ(report["files"][5]["status"], "failed");
    EXPECT_EQ(report["files"][5]["input"], root_ + "/models/unreadable.obj");
}

}  // namespace
}  // namespace quarnel::host::batch
