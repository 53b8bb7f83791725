// The progress as a person sees it: the bar on a real pseudo-terminal, read
// from the terminal's side and played on a small screen model, and the plain
// lines through a pipe. The clock is the test's, so every redraw is known.
#include "host/batch/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace quarnel::host::batch {
namespace {

std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// What a terminal shows after these bytes: carriage return, line feed, erase
// to the end of the line (ESC [ K) and printable characters; anything else
// fails the test, as does a line wider than the terminal.
std::vector<std::string> screen(const std::string &bytes, std::size_t columns) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (bytes.compare(i, 3, "\x1b[K") == 0) {
            lines.back().resize(std::min(lines.back().size(), column));
            i += 2;
        } else {
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "control byte " << int(c) << " at " << i;
            if (lines.back().size() <= column) lines.back().resize(column + 1, ' ');
            lines.back()[column++] = c;
            EXPECT_LT(column, columns) << "the line reaches the terminal's last column: " << lines.back();
        }
    }
    return lines;
}

struct FakeClock {
    double now = 100;
    std::function<double()> function() {
        return [this] { return now; };
    }
};

Outcome outcome(Status status, double seconds, std::string reason = "") {
    Outcome made;
    made.status = status;
    made.seconds = seconds;
    made.reason = std::move(reason);
    return made;
}

const Job kA{"models/a.obj", "out/a.rwx"};
const Job kB{"models/b\x1b[2J.obj", "out/b.rwx"};  // a name that would clear the screen
const Job kC{"models/a/very/long/path/that/cannot/fit/in/the/bar/at/all/c.obj", "out/c.rwx"};

// Plays a batch of three files; the bar is asked to redraw at every event.
void play(Progress &progress, FakeClock &clock) {
    progress.started(kA);
    clock.now += 0.1;
    progress.started(kB);
    clock.now += 1.9;
    progress.finished(kA, outcome(Status::ok, 2));
    clock.now += 0.1;
    progress.tick();  // too soon after the last redraw
    clock.now += 0.9;
    progress.finished(kB, outcome(Status::failed, 2.9, "cannot read it:\nreally"));
    progress.started(kC);  // too soon
    clock.now += 7;
    progress.tick();
    clock.now += 1;
    progress.finished(kC, outcome(Status::incomplete, 8, "left out"));
    progress.finish();
}

TEST(Progress, BarRedrawsInPlaceOnATerminalAndEndsOnItsFinalState) {
    int terminal = -1;
    int program = -1;
    ASSERT_EQ(openpty(&terminal, &program, nullptr, nullptr, nullptr), 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(program, &settings), 0);
    cfmakeraw(&settings);  // the bytes as written, without line-feed translation
    ASSERT_EQ(tcsetattr(program, TCSANOW, &settings), 0);
    ASSERT_TRUE(isatty(program));
    std::FILE *stream = fdopen(program, "w");
    ASSERT_NE(stream, nullptr);

    FakeClock clock;
    Progress progress({stream, ProgressStyle::bar, 80, clock.function()}, 3);
    play(progress, clock);
    std::fclose(stream);
    const std::string bytes = drain(terminal);
    close(terminal);

    const std::string expected =
        "\r[....................] 0/3 files, 0:00  models/a.obj\x1b[K"
        "\r[######..............] 1/3 files, 0:02, about 0:04 left  models/b?[2J.obj\x1b[K"
        "\r[#############.......] 2/3 files, 1 failed, 0:03, about 0:02 left\x1b[K"
        "\r[#############.......] 2/3 files, 1 failed, 0:10, about 0:05 left  ...all/c.obj\x1b[K"
        "\r[####################] 3/3 files, 1 failed, 0:11\x1b[K"
        "\r[####################] 3/3 files, 1 failed, 0:11\x1b[K\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(screen(bytes, 80),
              (std::vector<std::string>{"[####################] 3/3 files, 1 failed, 0:11", ""}));
}

TEST(Progress, BarIsCutToANarrowTerminal) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE *stream = fdopen(ends[1], "w");
    FakeClock clock;
    Progress progress({stream, ProgressStyle::bar, 40, clock.function()}, 3);
    play(progress, clock);
    std::fclose(stream);
    const std::string bytes = drain(ends[0]);
    close(ends[0]);
    EXPECT_EQ(screen(bytes, 40), (std::vector<std::string>{"[####################] 3/3 files, 1 fai", ""}));
}

TEST(Progress, PlainLinesThroughAPipeAndNothingWhenQuiet) {
    for (const ProgressStyle style : {ProgressStyle::lines, ProgressStyle::quiet}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::FILE *stream = fdopen(ends[1], "w");
        FakeClock clock;
        Progress progress({stream, style, 60, clock.function()}, 3);
        play(progress, clock);
        std::fclose(stream);
        const std::string bytes = drain(ends[0]);
        close(ends[0]);
        if (style == ProgressStyle::quiet) {
            EXPECT_EQ(bytes, "");
            continue;
        }
        EXPECT_EQ(bytes,
                  "[1/3] ok models/a.obj (2.0 s)\n"
                  "[2/3] failed models/b?[2J.obj: cannot read it:?really (2.9 s)\n"
                  "[3/3] incomplete models/a/very/long/path/that/cannot/fit/in/the/bar/at/all/c.obj: left "
                  "out (8.0 s)\n");
    }
}

TEST(Progress, ClockText) {
    const std::pair<double, const char *> cases[] = {{0, "0:00"},         {0.4, "0:00"},   {59.6, "1:00"},
                                                     {61, "1:01"},        {3599, "59:59"}, {3600, "1:00:00"},
                                                     {86399, "23:59:59"}, {-5, "0:00"}};
    for (const auto &[seconds, text] : cases) EXPECT_EQ(clockText(seconds), text) << seconds;
}

}  // namespace
}  // namespace quarnel::host::batch
