// The summary table compared whole with a hand-written one, the JSON report
// read back, and the HTML report opened in headless Chromium.
#include "host/batch/report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "chromium_run.h"
#include "png_writer.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/write_ended_by_signal.h"

namespace quarnel::host::batch {
namespace {
namespace fs = std::filesystem;
using test_browser::BrowserRun;
using test_browser::chromium;
using test_browser::quoted;

// Sets every field the table, JSON and HTML reports read, leaving preview as the Outcome's
// default.
Outcome outcome(Status status, int code, std::string reason, std::uint64_t triangles, std::uint64_t positions,
                std::uint64_t layers, std::uint64_t bytes, double seconds) {
    Outcome made;
    made.status = status;
    made.exitCode = code;
    made.reason = std::move(reason);
    made.triangles = triangles;
    made.positions = positions;
    made.layers = layers;
    made.bytes = bytes;
    made.seconds = seconds;
    return made;
}

// One file of each status, listed failed before incomplete so the tests see the reports put
// failures last.
BatchResult threeFiles() {
    BatchResult result;
    result.jobs = {{"models/cube.obj", "out/cube.rwx"},
                   {"models/crash.obj", "out/crash.rwx"},
                   {"models/big.obj", "out/big.rwx"}};
    result.outcomes = {
        outcome(Status::ok, 0, "", 12, 8, 1, 1234, 0.5),
        outcome(Status::failed, 139, "crashed: SIGSEGV (Segmentation fault)", 0, 0, 0, 0, 1.25),
        outcome(Status::incomplete, 1, "334 triangles left out", 6666, 19999, 2, 800000, 3),
    };
    // The batch's own wall time, which the total row and the JSON report show instead of the
    // files' 4.75 s sum.
    result.seconds = 3.5;
    return result;
}

std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode and istreambuf_iterator keep every byte, including a PNG signature's.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReportFolder : public ::testing::Test {
  protected:
    // A fresh folder for each test, so emptiness and file-count checks see only what that test
    // wrote.
    quarnel::testing::TemporaryFolder folder_;
};

TEST(SummaryTable, ListsFilesThenTotalsWithFailuresLastAndTheirReasons) {
    // Totals add the three files: triangles 12 + 0 + 6666 = 6678, positions 8 + 19999 = 20007,
    // bytes 1234 + 800000 = 801234; the failed file shows dashes, layers get no total, and each
    // row that is not ok is followed by its indented reason.
    EXPECT_EQ(summaryTable(threeFiles()),
              "status      triangles positions layers       bytes  seconds  file\n"
              "ok                 12         8      1        1234     0.50  models/cube.obj\n"
              "incomplete       6666     19999      2      800000     3.00  models/big.obj\n"
              "           334 triangles left out\n"
              "failed              -         -      -           -     1.25  models/crash.obj\n"
              "           crashed: SIGSEGV (Segmentation fault)\n"
              "total            6678     20007             801234     3.50  3 files: 1 ok, 1 incomplete, 1 "
              "failed\n");
}

TEST(SummaryTable, KeepsAPathLongerThanAnyLineWhole) {
    // A 512-byte path, wider than any terminal line, must still appear in full.
    const std::string input = "models/" + std::string(300, 'd') + "/" + std::string(200, 'f') + ".obj";
    BatchResult result;
    result.jobs = {{input, "out/long.rwx"}};
    result.outcomes = {outcome(Status::ok, 0, "", 1, 3, 1, 100, 0.25)};
    result.seconds = 0.25;
    const std::string table = summaryTable(result);
    const std::string row = "ok                  1         3      1         100     0.25  " + input + "\n";
    // Searched with a leading newline so the match must be a whole row.
    EXPECT_NE(table.find("\n" + row), std::string::npos) << table;
}

TEST(Base64, MatchesTheStandardsVectors) {
    // Each extra input byte shows the padding: one byte gives two characters and ==, two give
    // three and =, three give four and none; the last case's explicit length keeps its NUL byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto &[bytes, text] : cases) EXPECT_EQ(base64(bytes), text) << bytes;
}

TEST_F(ReportFolder, JsonReportReadsBackWithEveryFileAndTheExitCode) {
    BatchResult result = threeFiles();
    result.outcomes[0].preview = "out/cube.png";
    std::string error;
    // The upper-case extension must still be recognised as JSON.
    const std::string path = folder_.file("report.JSON");
    ASSERT_TRUE(writeReport(result, path, &error)) << error;
    const nlohmann::json report = nlohmann::json::parse(readBytes(path));
    // The batch exit code, worst of the three outcomes: the failed file's 139.
    EXPECT_EQ(report["exitCode"], 139);
    EXPECT_EQ(report["seconds"], 3.5);
    EXPECT_EQ(report["totals"], nlohmann::json::parse(R"({"files": 3, "ok": 1, "incomplete": 1, "failed": 1,
        "triangles": 6678, "positions": 20007, "bytes": 801234})"));
    // files follows the table's order, failures last, so index 1 is the incomplete big.obj and
    // index 2 the crash.
    ASSERT_EQ(report["files"].size(), 3u);
    EXPECT_EQ(report["files"][0],
              nlohmann::json::parse(R"({"input": "models/cube.obj", "output": "out/cube.rwx",
        "status": "ok", "exitCode": 0, "reason": "", "triangles": 12, "positions": 8, "layers": 1, "bytes": 1234,
        "seconds": 0.5, "preview": "out/cube.png"})"));
    EXPECT_EQ(report["files"][1]["status"], "incomplete");
    // A file without a picture gets null, not an empty string.
    EXPECT_EQ(report["files"][1]["preview"], nullptr);
    EXPECT_EQ(report["files"][2]["input"], "models/crash.obj");
    EXPECT_EQ(report["files"][2]["reason"], "crashed: SIGSEGV (Segmentation fault)");
    // The folder holds only report.JSON, so the write left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1)
        << "a temporary file was left";
}

TEST_F(ReportFolder, RefusesAnUnknownKindAndAnUnwritablePlace) {
    const BatchResult result = threeFiles();
    std::string error;
    // Refused on its name alone, with no file created.
    EXPECT_FALSE(writeReport(result, folder_.file("report.txt"), &error));
    EXPECT_EQ(error, "cannot tell what kind of report " + folder_.path() +
                         "/report.txt is: its name should end in .json or .html");
    EXPECT_FALSE(writeReport(result, folder_.file("missing/report.html"), &error));
    // The message ends in the system's error text for the missing folder.
    EXPECT_EQ(error, "cannot write " + folder_.file("missing/report.html") + ": No such file or directory");
    // Neither failure left a report or a temporary file behind.
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(ReportFolder, ASignalThatEndsTheProgramDuringTheWriteLeavesNoTemporaryFile) {
    BatchResult result;
    // A thousand rows give the write something to be interrupted in.
    for (int i = 0; i < 1000; ++i) {
        result.jobs.push_back({"models/" + std::to_string(i) + ".obj", "out/" + std::to_string(i) + ".rwx"});
        result.outcomes.push_back(outcome(Status::ok, 0, "", 12, 8, 1, 1234, 0.5));
    }
    // status is a wait status, checked below to be a death by SIGTERM.
    const int status = quarnel::testing::writeEndedBySignal([&] {
        std::string error;
        writeReport(result, folder_.file("report.json"), &error);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // Neither a half-written report nor a temporary file may remain.
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST(HtmlReport, EscapesNamesAndReasons) {
    BatchResult result;
    result.jobs = {{"models/<script>alert(1)</script>&.obj", "out/x.rwx"}};
    result.outcomes = {outcome(Status::failed, 3, "cannot read \"it\" <at all>", 0, 0, 0, 0, 0.1)};
    const std::string page = htmlReport(result);
    // No raw tag from the name survives, and its & becomes &amp;.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("models/&lt;script&gt;alert(1)&lt;/script&gt;&amp;.obj"), std::string::npos);
    // Double quotes in reasons are escaped as well, not only angle brackets.
    EXPECT_NE(page.find("cannot read &quot;it&quot; &lt;at all&gt;"), std::string::npos);
}

TEST_F(ReportFolder, HtmlReportOpensInChromiumWithEveryRowAndPicture) {
    // Skipped, not failed, on machines without chromium on the PATH.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";

    BatchResult result;
    const struct {
        const char *name;
        Status status;
        int pictureWidth;  // 0: no picture
        std::uint64_t triangles;
    } files[] = {
        {"props/chair.obj", Status::ok, 160, 300},
        {"props/table.obj", Status::ok, 120, 20},
        {"props/lamp.obj", Status::incomplete, 90, 1000},
        {"props/broken.obj", Status::failed, 0, 0},
        {"props/rug.obj", Status::ok, 0, 5},
    };
    for (const auto &[name, status, pictureWidth, triangles] : files) {
        result.jobs.push_back({name, "out/x.rwx"});
        // Exit codes follow the statuses as elsewhere: 0 ok, 1 incomplete, 3 failed.
        Outcome made = outcome(status,
                               status == Status::ok           ? 0
                               : status == Status::incomplete ? 1
                                                              : 3,
                               status == Status::ok ? "" : "some reason", triangles, 8, 1, 500, 0.25);
        if (pictureWidth > 0) {
            made.preview = folder_.file(fs::path(name).stem().string() + ".png");
            // Pictures are 4:3, 160 by 120 for the chair, in one colour with a darker border.
            test_pictures::writeTestPng(*made.preview, pictureWidth, pictureWidth * 3 / 4, 78, 121, 167);
        }
        result.outcomes.push_back(made);
    }
    const std::string page = folder_.file("report.html");
    std::string error;
    ASSERT_TRUE(writeReport(result, page, &error)) << error;
    // The page stands alone: the pictures are in it, not beside it.
    for (const auto &[name, status, pictureWidth, triangles] : files)
        if (pictureWidth > 0) fs::remove(folder_.file(fs::path(name).stem().string() + ".png"));

    // The PNGs are already deleted, so any picture that loads comes from the page itself; each
    // chromium run gets its own profile folder, and the virtual time budget gives the page's
    // scripts time to run before --dump-dom prints the DOM.
    const BrowserRun dom = chromium(folder_.file("profile-dom"),
                                    "--virtual-time-budget=10000 --dump-dom " + quoted("file://" + page));
    ASSERT_EQ(dom.exitCode, 0) << dom.output;
    for (const auto &[name, status, pictureWidth, triangles] : files)
        EXPECT_NE(dom.output.find(std::string("<td class=\"text\">") + name + "</td>"), std::string::npos)
            << name;
    // After loading, this paragraph lists the three picture widths in file order, 160 120 90, and
    // a count of 3 of 3; broken.obj and rug.obj have none.
    EXPECT_NE(dom.output.find("<p id=\"pictures\" data-widths=\"160 120 90\">pictures loaded: 3 of 3</p>"),
              std::string::npos)
        << dom.output.substr(dom.output.size() > 2000 ? dom.output.size() - 2000 : 0);

    // The page's sorting, driven by clicks on its headers: numbers as numbers
    // (text order would put 1000 before 20), again to reverse, and by name.
    const std::string clicking = folder_.file("clicking.html");
    std::string clicked = readBytes(page);
    // Inserted before the last </body>, so the copy keeps the report's markup and adds one load
    // handler that clicks and records the row order.
    clicked.insert(clicked.rfind("</body>"), R"(<script>
window.addEventListener('load', function () {
  var headers = document.querySelectorAll('#files th'), orders = [];
  function order() {
    return Array.prototype.map.call(document.querySelectorAll('#files tbody tr'), function (row) {
      return row.cells[0].textContent.replace('props/', '').replace('.obj', '');
    }).join(',');
  }
  headers[2].click(); orders.push(order());
  headers[2].click(); orders.push(order());
  headers[0].click(); orders.push(order());
  var note = document.createElement('p');
  note.id = 'orders';
  note.textContent = orders.join(' | ');
  document.body.appendChild(note);
});
</script>
)");
    std::ofstream(clicking, std::ios::binary) << clicked;
    const BrowserRun sorted =
        chromium(folder_.file("profile-sort"),
                 "--virtual-time-budget=10000 --dump-dom " + quoted("file://" + clicking));
    ASSERT_EQ(sorted.exitCode, 0) << sorted.output;
    // By triangles ascending 0, 5, 20, 300, 1000, then reversed, then by name.
    EXPECT_NE(
        sorted.output.find("<p id=\"orders\">broken,rug,table,chair,lamp | lamp,chair,table,rug,broken | "
                           "broken,chair,lamp,rug,table</p>"),
        std::string::npos)
        << sorted.output.substr(sorted.output.size() > 2000 ? sorted.output.size() - 2000 : 0);

    // A path given at build time; removing it first keeps an old screenshot from passing the
    // checks.
    const std::string screenshot = QUARNEL_BATCH_SCREENSHOT;
    fs::remove(screenshot);
    const BrowserRun shot =
        chromium(folder_.file("profile-shot"), "--window-size=1100,700 --screenshot=" + quoted(screenshot) +
                                                   " " + quoted("file://" + page));
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    const std::string picture = readBytes(screenshot);
    ASSERT_GT(picture.size(), 8u);
    // The first eight bytes must be the PNG signature.
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace quarnel::host::batch
