// The built quarnel-export run on a batch as a person runs it: a folder of
// made-up models with good files and hostile ones, two workers at once; the
// progress on a pseudo-terminal and through a pipe; the HTML report with
// pictures in headless Chromium; and the command lines a batch refuses.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "batch/chromium_run.h"
#include "tests/support/temporary_folder.h"

namespace {
namespace fs = std::filesystem;
using quarnel::test_browser::BrowserRun;
using quarnel::test_browser::chromium;
using quarnel::test_browser::quoted;

// Evaluates `text` twice, once for the search and again for the failure message, so give it an
// expression without side effects. On failure it prints the whole text searched.
#define EXPECT_CONTAINS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)

// Result of one run of the tool: `exitCode` is -1 when `popen` failed or the tool did not exit
// normally (for example, it was ended by a signal). `out` is everything the tool wrote to stdout,
// and `err` is its stderr file.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Reads a whole file in binary mode. A missing or unreadable file gives an empty string, because
// the failed stream makes both iterators equal at once.
std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 7000 triangles that share no corner: 21000 positions, past the module's
// 19999.
std::string tooManyPositions() {
    std::string text;
    // Triangle i gets corners (3i,0,0), (3i+1,0,0) and (3i,1,0), so no two triangles share a
    // position. For i = 1 these are (3,0,0), (4,0,0) and (3,1,0), giving 3 × 7000 = 21000 distinct
    // positions.
    for (int i = 0; i < 7000; ++i)
        text += "v " + std::to_string(3 * i) + " 0 0\nv " + std::to_string(3 * i + 1) + " 0 0\nv " +
                std::to_string(3 * i) + " 1 0\n";
    // OBJ indices count from 1, so triangle i refers to vertices 3i+1 to 3i+3, the three written
    // for it above. For i = 0 that is `f 1 2 3`, and for i = 6999 it is `f 20998 20999 21000`.
    for (int i = 0; i < 7000; ++i)
        text += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
                std::to_string(3 * i + 3) + "\n";
    return text;
}

// Each test gets a fresh `TemporaryFolder`, and every path a test names is relative to it, because
// `run` first changes into that folder.
class BatchTool : public ::testing::Test {
  protected:
    void write(const std::string &relative, const std::string &text) const {
        // Parent folders are made first because an `ofstream` does not create them. Binary mode
        // keeps the `\n` line endings exactly as written.
        fs::create_directories(fs::path(folder_.file(relative)).parent_path());
        std::ofstream(folder_.file(relative), std::ios::binary) << text;
    }

    void writeGoodModels() const {
        // One triangle on three corners gives 1 triangle and 3 positions, as the report expects.
        write("models/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // Eight corners and twelve faces, so the report expects 12 triangles and 8 positions. It
        // sits in a subfolder, so only `--recursive` collects it.
        write("models/kit/cube.obj",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
              "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
              "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n");
        // Two facets list six vertices but only four distinct corners. The report expects 4
        // positions, so shared corners count once.
        write("models/kit/square.stl",
              "solid square\n"
              "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendfacet\n"
              "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n"
              "endsolid square\n");
        // Not a model file, so the batch must skip it. The test later checks that no
        // `out/readme.rwx` appears.
        write("models/readme.txt", "not a model, not collected\n");
    }

    // The tool in the test's folder with already quoted arguments; stdout
    // and stderr apart, stderr through a pipe as in a log.
    ToolRun run(const std::string &arguments) const {
        // Changing into the folder first makes every relative path in `arguments` resolve there.
        // `arguments` is pasted in unquoted, so callers must quote paths themselves. Sending
        // stderr to a file leaves only stdout on the pipe, and the tool sees no terminal on
        // either.
        const std::string command = "cd " + quoted(folder_.path()) + " && " + quoted(QUARNEL_EXPORT_TOOL) +
                                    " " + arguments + " 2>" + quoted(folder_.file("stderr.txt"));
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return {-1, "popen failed", ""};
        std::string out;
        char buffer[4096];
        // Reads until end of file, that is until the tool closes stdout. Only then does `pclose`
        // wait for it.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = pclose(pipe);
        // `stderr.txt` is rewritten by each run's redirection, so `err` holds only this run's
        // messages.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, readBytes(folder_.file("stderr.txt"))};
    }

    quarnel::testing::TemporaryFolder folder_;
};

TEST_F(BatchTool, EachBadFileFailsAloneWithItsReasonAndEveryGoodOneVerifies) {
    writeGoodModels();
    write("models/unreadable.obj", "this is not a model\n");
    // The 21000-position file, past the limit. The expectations below have it exported as
    // incomplete with exit code 1 rather than failed.
    write("models/too-many-positions.obj", tooManyPositions());
    // A PLY header that ends before its elements: the importer waits for
    // them forever.
    write("models/hangs.ply", "ply\nformat ascii 1.0\n");
    // An earlier export of the unreadable file stays as it was.
    write("out/unreadable.rwx", "an earlier export\n");

    // Two workers share the six files. The hanging PLY file is only ended by the 30 s limit, so
    // this test takes at least that long.
    const ToolRun batch =
        run("models -o out/ --recursive --jobs 2 --verify --timeout 30 --report report.json");
    // The batch reports 3 (unreadable), 1 (incomplete) and 6 (timeout) among its files, and must
    // exit with 6 rather than the first or the last code.
    EXPECT_EQ(batch.exitCode, 6) << "the timeout is the worst failure\n" << batch.out << batch.err;

    struct Expected {
        const char *input;
        const char *status;
        // The worker's exit code for that file, also recorded in the report.
        int exitCode;
        const char *reason;  // in the reason
        // Expected counts from the report. They are 0 for failed files, which have no output.
        std::uint64_t triangles, positions, layers;
    };
    // Good files first in the jobs' order, then the failures.
    const Expected expected[] = {
        {"models/kit/cube.obj", "ok", 0, "", 12, 8, 1},
        {"models/kit/square.stl", "ok", 0, "", 2, 4, 1},
        {"models/too-many-positions.obj", "incomplete", 1, "21000 distinct positions", 6666, 19999, 2},
        {"models/triangle.obj", "ok", 0, "", 1, 3, 1},
        {"models/hangs.ply", "failed", 6, "did not finish in 30 s", 0, 0, 0},
        {"models/unreadable.obj", "failed", 3, "cannot read models/unreadable.obj", 0, 0, 0},
    };
    std::ifstream in(folder_.file("report.json"));
    // Exceptions are off, so malformed JSON yields a discarded value instead of throwing. The
    // ASSERT after it stops the test before any field is read from it.
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << readBytes(folder_.file("report.json"));
    EXPECT_EQ(report["exitCode"], 6);
    EXPECT_EQ(report["totals"]["ok"], 3);
    EXPECT_EQ(report["totals"]["incomplete"], 1);
    EXPECT_EQ(report["totals"]["failed"], 2);
    // Triangles of every file with output, incomplete ones included: 12 + 2 + 6666 + 1 = 6681.
    EXPECT_EQ(report["totals"]["triangles"], 12 + 2 + 6666 + 1);
    // An ASSERT, so the loop below never indexes past the report's file list.
    ASSERT_EQ(report["files"].size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const nlohmann::json &file = report["files"][i];
        const Expected &wanted = expected[i];
        EXPECT_EQ(file["input"], wanted.input);
        EXPECT_EQ(file["status"], wanted.status) << wanted.input << ": " << file["reason"];
        EXPECT_EQ(file["exitCode"], wanted.exitCode) << wanted.input;
        // For successful files the wanted reason is empty, and an empty string is found in any
        // text, so this check only bites for files that failed or were incomplete.
        EXPECT_CONTAINS(file["reason"].get<std::string>(), wanted.reason);
        EXPECT_EQ(file["triangles"], wanted.triangles) << wanted.input;
        EXPECT_EQ(file["positions"], wanted.positions) << wanted.input;
        EXPECT_EQ(file["layers"], wanted.layers) << wanted.input;
        // The output path in the report is relative to the test folder, as `folder_.file` expects.
        const std::string output = file["output"].get<std::string>();
        // Both ok and incomplete files leave an output, so both are checked on disk.
        if (std::string(wanted.status) != "failed") {
            EXPECT_EQ(file["bytes"], fs::file_size(folder_.file(output))) << wanted.input;
            // Read back by the tool a second time, the file checks whole.
            const std::string input = fs::path(wanted.input).filename().string();
            // The same input exported alone must give the same exit code and byte-identical output
            // as in the batch. `single.rwx` is overwritten on each pass of the loop.
            EXPECT_EQ(run(quoted(wanted.input) + " -o single.rwx --verify --quiet").exitCode,
                      wanted.exitCode);
            EXPECT_EQ(readBytes(folder_.file("single.rwx")), readBytes(folder_.file(output))) << wanted.input;
        }
        // The table lists the same, failures last with their reasons.
        EXPECT_CONTAINS(batch.out, wanted.input);
    }
    // A timed-out file leaves no output.
    EXPECT_FALSE(fs::exists(folder_.file("out/hangs.rwx")));
    EXPECT_FALSE(fs::exists(folder_.file("out/readme.rwx")));
    // A failure must not replace or delete an older output of the same name.
    EXPECT_EQ(readBytes(folder_.file("out/unreadable.rwx")), "an earlier export\n");
    // No temporary output of the form `.quarnel-export-...` may be left behind once the batch
    // ends.
    for (const auto &entry : fs::recursive_directory_iterator(folder_.file("out")))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quarnel-export-")) << entry.path();
    // In the table the timed-out file comes after the good ones, and its reason comes after its
    // name.
    EXPECT_LT(batch.out.find("models/triangle.obj"), batch.out.find("models/hangs.ply")) << batch.out;
    EXPECT_LT(batch.out.find("models/hangs.ply"), batch.out.find("did not finish")) << batch.out;

    // Through a pipe: one plain line per file, nothing that moves a cursor.
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 6) << batch.err;
    // Progress lines count up as [1/6] to [6/6]. Together with the six-newline check above, that
    // makes exactly one line per file.
    for (std::size_t i = 1; i <= 6; ++i) EXPECT_CONTAINS(batch.err, "[" + std::to_string(i) + "/6] ");
    EXPECT_CONTAINS(batch.err, "] failed models/hangs.ply: reading models/hangs.ply did not finish");
    // Neither a carriage return nor an escape sequence may appear when stderr is not a terminal.
    EXPECT_EQ(batch.err.find_first_of("\r\x1b"), std::string::npos) << batch.err;

    // Quiet: no progress, no table, an error line for each failure.
    const ToolRun quiet = run("models/unreadable.obj models/triangle.obj -o quiet/ --quiet");
    EXPECT_EQ(quiet.exitCode, 3);
    EXPECT_EQ(quiet.out, "");
    // Exactly one line: the unreadable file's error. The success prints nothing under `--quiet`.
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;
    EXPECT_CONTAINS(quiet.err, "quarnel-export: error: models/unreadable.obj: cannot read");
}

TEST_F(BatchTool, ProgressBarIsRedrawnInPlaceOnATerminal) {
    writeGoodModels();
    write("models/hangs.ply", "ply\nformat ascii 1.0\n");
    int terminal = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    // The tool gets a pseudo-terminal 100 columns wide as its standard streams, so it sees a
    // terminal on stdout and stderr. `terminal` is the side this test reads.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // `_exit` leaves the forked copy of the test without running its exit handlers or
        // destructors. The codes 126 and 127 tell a failed `chdir` from a failed `exec`.
        if (chdir(folder_.path().c_str()) != 0) _exit(126);
        execl(QUARNEL_EXPORT_TOOL, QUARNEL_EXPORT_TOOL, "models", "-o", "out/", "-r", "-j", "2", "--timeout",
              "3", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string screen;
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        // A 60 s silence ends the loop, so a stalled tool cannot hang the test.
        if (poll(&ready, 1, 60000) <= 0) break;
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the tool has ended
        screen.append(buffer, static_cast<std::size_t>(n));
    }
    // The terminal is closed before `waitpid`, once the loop has seen the tool's output end.
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 6) << screen;

    // Redrawn in place several times while the hanging file is in hand
    // (at most four times a second for three seconds), each redraw erasing
    // what a longer line left.
    const std::size_t redraws = static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\r')) -
                                static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\n'));
    // Under the terminal's default output translation each `\n` goes out as `\r\n`, so subtracting
    // newlines leaves only the bare `\r` redraws. For example, 10 `\r` and 7 `\n` count as 3
    // redraws. The upper bound allows for roughly twelve redraws in three seconds, plus slack.
    EXPECT_GE(redraws, 3u) << screen;
    EXPECT_LE(redraws, 40u) << screen;
    // ESC [ K erases to the end of the line, so a shorter redraw does not leave the tail of a
    // longer one.
    EXPECT_CONTAINS(screen, "\x1b[K");
    EXPECT_CONTAINS(screen, "models/hangs.ply");  // the file in hand
    EXPECT_CONTAINS(screen, " left");             // the estimate
    // The final state stays on a line of its own, before the table.
    const std::size_t final = screen.find("\r[####################] 4/4 files, 1 failed, 0:0");
    ASSERT_NE(final, std::string::npos) << screen;
    const std::size_t table = screen.find("status ");
    EXPECT_GT(table, final) << screen;
    EXPECT_EQ(screen.find(" left", final), std::string::npos) << "no estimate once finished";
    // Numbered lines such as [1/4] are the piped form of progress, and they must not show up on a
    // terminal.
    EXPECT_EQ(screen.find("[1/4]"), std::string::npos) << "no plain lines on a terminal";
}

// Processes, other than this test, working in `folder`.
std::vector<pid_t> processesIn(const std::string &folder) {
    // Every all-digit entry in `/proc` is a process ID, and its `cwd` link gives that process's
    // working folder. The error codes make processes that vanish or cannot be inspected simply not
    // match, instead of throwing. The comparison is exact, so `folder` must be spelled as the
    // kernel reports it.
    std::vector<pid_t> found;
    std::error_code failed;
    for (const auto &entry : fs::directory_iterator("/proc", failed)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;
        if (fs::read_symlink(entry.path() / "cwd", unreadable) == fs::path(folder))
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

TEST_F(BatchTool, WorkersEndWithTheTool) {
    write("models/hangs.ply", "ply\nformat ascii 1.0\n");
    write("models/hangs-too.ply", "ply\nformat ascii 1.0\n");
    // Forked without a shell, so `tool` is the tool's own process ID and SIGTERM reaches it
    // directly.
    const pid_t tool = fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        if (chdir(folder_.path().c_str()) != 0) _exit(126);
        execl(QUARNEL_EXPORT_TOOL, QUARNEL_EXPORT_TOOL, "models", "-o", "out/", "--timeout", "0", "--quiet",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    // Both workers hang on their files, with no time limit to end them.
    for (int wait = 0; wait < 200 && processesIn(folder_.path()).size() < 3; ++wait) usleep(50'000);
    // Waits up to 200 × 50 ms = 10 s for three processes working in the folder.
    ASSERT_EQ(processesIn(folder_.path()).size(), 3u) << "the tool and its two workers";
    kill(tool, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    // The tool must end by SIGTERM itself, not by exiting with some code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    std::vector<pid_t> left = processesIn(folder_.path());
    // Gives the workers up to 100 × 50 ms = 5 s to disappear, refreshing the list after each
    // pause.
    for (int wait = 0; wait < 100 && !left.empty(); ++wait, left = processesIn(folder_.path()))
        usleep(50'000);
    // Survivors are killed before the expectation, so a failure does not leave hanging processes
    // behind the test.
    for (const pid_t orphan : left) kill(orphan, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " workers outlived the tool";
    // Temporary outputs must be gone even after a SIGTERM.
    for (const auto &entry : fs::recursive_directory_iterator(folder_.file("out")))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quarnel-export-")) << entry.path();
}

TEST_F(BatchTool, SignalsIgnoredWhenItStartsStayIgnored) {
    // The first file hangs until its time limit; the second is then exported.
    write("models/a-hangs.ply", "ply\nformat ascii 1.0\n");
    write("models/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const pid_t tool = fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        // As nohup and a shell's background job start it, in a process
        // group of its own as a terminal's signals reach it.
        setpgid(0, 0);
        // Ignored dispositions survive `execl`, so the tool starts with SIGHUP and SIGINT ignored.
        // The test checks that the tool does not undo that. `setpgid` above makes the tool's
        // process ID its group ID.
        signal(SIGHUP, SIG_IGN);
        signal(SIGINT, SIG_IGN);
        if (chdir(folder_.path().c_str()) != 0) _exit(126);
        // With one job the files run in turn, `a-hangs.ply` first. The triangle is only exported
        // after the 3 s timeout.
        execl(QUARNEL_EXPORT_TOOL, QUARNEL_EXPORT_TOOL, "models", "-o", "out/", "--jobs", "1", "--timeout",
              "3", "--quiet", static_cast<char *>(nullptr));
        _exit(127);
    }
    // Once the first file's temporary output exists, the tool has set up
    // whatever it does on a signal; once its worker runs, the signals reach
    // that too.
    const auto temporaryMade = [&] {
        // A missing `out` folder sets the error code and yields no entries, so the check reads
        // false until the folder exists.
        std::error_code failed;
        for (const auto &entry : fs::directory_iterator(folder_.file("out"), failed))
            if (entry.path().filename().string().starts_with(".quarnel-export-")) return true;
        return false;
    };
    // Two processes in the folder means the tool and its single worker.
    const auto started = [&] { return temporaryMade() && processesIn(folder_.path()).size() == 2; };
    // Waits up to 500 × 10 ms = 5 s.
    for (int wait = 0; wait < 500 && !started(); ++wait) usleep(10'000);
    EXPECT_TRUE(started()) << "the tool and its worker";
    // A negative ID sends the signal to the whole process group, the tool and its worker alike.
    kill(-tool, SIGHUP);
    kill(-tool, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    // If either signal had ended the tool, `WIFEXITED` would be false. The message then names the
    // signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 6) << "the hanging file's timeout";
    EXPECT_TRUE(fs::exists(folder_.file("out/triangle.rwx")));
}

TEST_F(BatchTool, HtmlReportWithPreviewsOpensInChromium) {
    // The check goes through the shell's `command -v`. Without a `chromium` on the PATH the test
    // is skipped, not failed.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    writeGoodModels();
    write("models/unreadable.obj", "this is not a model\n");
    const ToolRun batch =
        run("models -o out/ --recursive --jobs 2 --preview --preview-size 320x240 --report report.html");
    // Only the unreadable file fails, so the batch exits with 3.
    ASSERT_EQ(batch.exitCode, 3) << batch.out << batch.err;
    // Each preview lands beside its output with a `.png` name and must start with the 8-byte PNG
    // signature.
    for (const char *picture : {"out/triangle.png", "out/kit/cube.png", "out/kit/square.png"})
        EXPECT_EQ(readBytes(folder_.file(picture)).substr(0, 8), "\x89PNG\r\n\x1a\n") << picture;

    const std::string page = folder_.file("report.html");
    // Each Chromium run gets its own profile folder. The virtual time budget lets the page's
    // scripts run before `--dump-dom` prints the document.
    const BrowserRun dom = chromium(folder_.file("profile-dom"),
                                    "--virtual-time-budget=10000 --dump-dom " + quoted("file://" + page));
    ASSERT_EQ(dom.exitCode, 0) << dom.output;
    for (const char *input :
         {"models/kit/cube.obj", "models/kit/square.stl", "models/triangle.obj", "models/unreadable.obj"})
        EXPECT_CONTAINS(dom.output, std::string("<td class=\"text\">") + input + "</td>");
    // Three previews, each 320 wide as `--preview-size` asked. The unreadable file has none, hence
    // 3 of 3.
    EXPECT_CONTAINS(dom.output, "<p id=\"pictures\" data-widths=\"320 320 320\">pictures loaded: 3 of 3</p>");

    const std::string screenshot = QUARNEL_BATCH_TOOL_SCREENSHOT;
    // Removed first, so a screenshot left by an earlier run cannot pass the signature check.
    fs::remove(screenshot);
    const BrowserRun shot =
        chromium(folder_.file("profile-shot"), "--window-size=1400,900 --screenshot=" + quoted(screenshot) +
                                                   " " + quoted("file://" + page));
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    EXPECT_EQ(readBytes(screenshot).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(BatchTool, RefusesAReportItCannotWriteBeforeExportingAnything) {
    writeGoodModels();
    // A folder that stands where the report file would go.
    fs::create_directories(folder_.file("taken.json"));
    const struct {
        const char *report;
        const char *message;
    } cases[] = {
        {"missing/report.json", "error: cannot write missing/report.json: No such file or directory"},
        {"models/triangle.obj/report.html",
         "error: cannot write models/triangle.obj/report.html: Not a directory"},
        {"taken.json", "error: cannot write taken.json: it is a folder"},
        {"/proc/report.json", "error: cannot write /proc/report.json: "},
    };
    // Every refused report path must give exit code 4, print nothing on stdout and create no `out`
    // folder. The check happens before any export starts.
    for (const auto &[report, message] : cases) {
        const ToolRun refused = run(std::string("models -o out/ --recursive --report ") + report);
        EXPECT_EQ(refused.exitCode, 4) << report << "\n" << refused.err;
        EXPECT_CONTAINS(refused.err, message);
        EXPECT_EQ(refused.out, "") << report;
        EXPECT_FALSE(fs::exists(folder_.file("out"))) << report << ": nothing is made";
    }
    // The report may go in an output folder that the batch makes, named in
    // any way.
    for (const char *report : {"out/report.json", "./out/sub/../report.json", "out/sub/report.json"}) {
        // Each report spelling starts from no output folder, so the report's folder exists only
        // because the batch made it.
        fs::remove_all(folder_.file("out"));
        fs::create_directories(folder_.file("models/sub"));
        // The copy makes the batch create `out/sub`, which the two spellings through `sub` rely
        // on. `./out/sub/../report.json` resolves to `out/report.json`.
        fs::copy_file(folder_.file("models/triangle.obj"), folder_.file("models/sub/triangle.obj"));
        const ToolRun inside = run(std::string("models -o out/ --recursive --report ") + report);
        EXPECT_EQ(inside.exitCode, 0) << report << "\n" << inside.err;
        EXPECT_TRUE(fs::exists(folder_.file(report))) << report;
        // No file with `.tmp-` in its name may remain after the report is written.
        for (const auto &entry : fs::recursive_directory_iterator(folder_.file("out")))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        // The subfolder is removed, so the next pass's `copy_file` does not find its target
        // already there.
        fs::remove_all(folder_.file("models/sub"));
    }
}

TEST_F(BatchTool, RefusesWhatABatchCannotDo) {
    writeGoodModels();
    write("clash/part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Both files would export to `out/part.rwx`. The first two cases run the same command and
    // check that the message names each of them.
    write("clash/part.stl", "solid s\nendsolid s\n");
    // A folder with no model file in it, for the "found no model file" case.
    write("empty/notes.txt", "nothing to export\n");
    const struct {
        const char *arguments;
        int exitCode;
        const char *message;
    } cases[] = {
        {"clash -o out/", 2, "clash/part.obj"},
        {"clash -o out/", 2, "clash/part.stl"},
        {"models -o out/ --preview one.png", 2, "a batch makes one per file: give --preview alone"},
        {"models/triangle.obj models/kit/cube.obj -o out.rwx", 2,
         "out.rwx is not one (end it with / to make it)"},
        {"models models/triangle.obj", 2, "give -o FOLDER/"},
        {"models -o -", 2, "give -o FOLDER/"},
        {"models -o out/ --jobs 0", 2, "--jobs"},
        {"models -o out/ --report report.txt", 2, "must end in .json or .html"},
        {"models/triangle.obj -o one.rwx --recursive", 2, "--recursive is for a batch"},
        {"models missing -o out/", 3, "cannot read missing: no such file or folder"},
        {"empty -o out/", 3, "found no model file to export (--recursive also looks in subfolders)"},
        {"models", 3,
         "cannot read models: it is a folder, not a model file (to export the model files in it, give -o "
         "FOLDER/)"},
    };
    // Whatever the reason for refusing, no `out` folder may be created.
    for (const auto &[arguments, exitCode, message] : cases) {
        const ToolRun refused = run(arguments);
        EXPECT_EQ(refused.exitCode, exitCode) << arguments << "\n" << refused.err;
        EXPECT_CONTAINS(refused.err, message);
        EXPECT_FALSE(fs::exists(folder_.file("out"))) << arguments << ": nothing is written";
    }
    // One file to a folder named by its slash is a batch of one.
    const ToolRun one = run("models/kit/cube.obj -o made/here/");
    // The trailing slash makes `made/here/` a folder. The tool creates both levels and names the
    // output after the input.
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(fs::exists(folder_.file("made/here/cube.rwx")));
}

}  // namespace
