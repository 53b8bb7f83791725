// The progress as a person sees it: the bar on a real pseudo-terminal, read
// from the terminal's side and played on a small screen model, and the plain
// lines through a pipe. The clock is the test's, so every redraw is known.
// File names on the bar are cut in columns: hand-written cases, and every
// cut of generated names checked with a UTF-8 decoder of the test's own.
#include "host/batch/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>

#include "host/batch/terminal_text.h"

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

// What the progress writes through a pipe while `events` are played on it.
std::string throughAPipe(ProgressStyle style, int columns, std::size_t total,
                         const std::function<void(Progress &, FakeClock &)> &events) {
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    std::FILE *stream = fdopen(ends[1], "w");
    FakeClock clock;
    Progress progress({stream, style, columns, clock.function()}, total);
    events(progress, clock);
    std::fclose(stream);
    const std::string bytes = drain(ends[0]);
    close(ends[0]);
    return bytes;
}

TEST(Progress, BarIsCutToANarrowTerminal) {
    EXPECT_EQ(screen(throughAPipe(ProgressStyle::bar, 40, 3, play), 40),
              (std::vector<std::string>{"[####################] 3/3 files, 1 fai", ""}));
}

TEST(Progress, BarCutsAWideNameBetweenCharacters) {
    // 17 bytes in 13 columns, in the 9 the bar leaves: cut in bytes, the
    // name would lose the first byte of its second 猫.
    const std::string bytes = throughAPipe(ProgressStyle::bar, 50, 1, [](Progress &progress, FakeClock &) {
        progress.started({"模型/猫猫.obj", "out/猫猫.rwx"});
    });
    EXPECT_EQ(bytes, "\r[....................] 0/1 files, 0:00  ...猫.obj\x1b[K");
}

TEST(Progress, PlainLinesThroughAPipeAndNothingWhenQuiet) {
    for (const ProgressStyle style : {ProgressStyle::lines, ProgressStyle::quiet}) {
        const std::string bytes = throughAPipe(style, 60, 3, play);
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

// Written by hand: è and ü take one column and two bytes, 模 型 猫 two
// columns and three bytes, a combining acute accent (CC 81) none.
struct TailCase {
    const char *what;
    std::string name;
    std::size_t columns;
    std::string shown;
};
const TailCase kTailCases[] = {
    {"ASCII, an exact fit", "models/a.obj", 12, "models/a.obj"},
    {"ASCII, a column short", "models/a.obj", 11, "...ls/a.obj"},
    {"accented, more bytes than columns, an exact fit", "modèle_ü.obj", 12, "modèle_ü.obj"},
    {"accented, cut", "modèle_ü.obj", 10, "...e_ü.obj"},
    {"accented, cut just before one", "modèle_ü.obj", 9, "..._ü.obj"},
    {"wide, an exact fit", "模型/猫.obj", 11, "模型/猫.obj"},
    {"wide, cut", "模型/猫.obj", 10, ".../猫.obj"},
    {"wide, cut just before one", "模型/猫.obj", 9, "...猫.obj"},
    {"wide, straddling the cut: left out", "模型/猫.obj", 8, "....obj"},
    {"wide, too narrow for the marker", "ab猫", 3, "b猫"},
    {"wide, wider than the room", "猫猫", 1, ""},
    {"wide, an exact fit of two", "猫猫", 4, "猫猫"},
    {"invalid bytes", "bad\xff\xfe.obj", 9, "bad??.obj"},
    {"invalid bytes, cut", "bad\xff\xfe.obj", 6, "...obj"},
    {"a sequence broken off before ASCII", "a\xe4-z", 4, "a?-z"},
    {"a sequence broken off at the end", "x\xe4\xb8", 3, "x??"},
    {"an overlong form", "\xc0\x80", 2, "??"},
    {"a surrogate", "\xed\xa0\x80", 3, "???"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", 4, "????"},
    {"an old five-byte form", "\xf8\x88\x80\x80\x80", 5, "?????"},
    {"an escape", "b\x1b[2J", 5, "b?[2J"},
    {"a C1 control (CSI)", "b\xc2\x9bK", 3, "b?K"},
    {"a combining mark, kept with its letter", "cafe\xcc\x81", 4, "cafe\xcc\x81"},
    {"a combining mark, dropped with its cut-off letter", "abcde\xcc\x81xyz", 6, "...xyz"},
    {"nothing", "", 0, ""},
};

// The tool sets no locale, so it runs in "C"; the cut must be the same
// under any other.
TEST(TerminalTail, CutsInColumnsBetweenCharactersWhateverTheLocale) {
    for (const char *locale : {"C", "C.UTF-8"}) {
        ASSERT_NE(setlocale(LC_CTYPE, locale), nullptr) << locale;
        for (const TailCase &c : kTailCases)
            EXPECT_EQ(terminalTail(c.name, c.columns), c.shown) << c.what << ", under " << locale;
    }
    setlocale(LC_CTYPE, "C");
}

// Code points of well-formed UTF-8 (Unicode's table 3-7), or nothing.
std::optional<std::vector<std::uint32_t>> decodeUtf8(const std::string &text) {
    std::vector<std::uint32_t> decoded;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xc2 && lead <= 0xdf ? 2
                                   : lead >= 0xe0 && lead <= 0xef ? 3
                                   : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                                  : 0;
        if (length == 0 || at + length > text.size()) return std::nullopt;
        std::uint32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            point = point << 6 | (next & 0x3f);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return std::nullopt;
        decoded.push_back(point);
        at += length;
    }
    return decoded;
}

// The widths of what the generated names below are made of.
std::size_t columnsOf(const std::vector<std::uint32_t> &points) {
    std::size_t columns = 0;
    for (const std::uint32_t point : points) columns += point == 0x301 ? 0 : point >= 0x4e00 ? 2 : 1;
    return columns;
}

TEST(TerminalTail, EveryCutOfGeneratedNamesIsWellFormedPrintableAndFits) {
    const char *pieces[] = {"a",        "/",        ".obj",     "è",    "ü",
                            "模",       "猫",       "\xcc\x81", "😀",    "\xff",
                            "\xe4\xb8", "\xc2\x9b", "\x1b",     "\x7f", "\xf4\x90\x80\x80"};
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n)
            name += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        const std::string whole = terminalTail(name, 1000);
        const auto wholePoints = decodeUtf8(whole);
        ASSERT_TRUE(wholePoints) << name;
        for (const std::uint32_t point : *wholePoints)
            ASSERT_TRUE(point >= 0x20 && point != 0x7f && !(point >= 0x80 && point < 0xa0)) << name;
        for (std::size_t columns = 0; columns <= columnsOf(*wholePoints) + 1; ++columns) {
            const std::string cut = terminalTail(name, columns);
            const auto points = decodeUtf8(cut);
            ASSERT_TRUE(points) << name << " in " << columns;
            const std::size_t width = columnsOf(*points);
            EXPECT_LE(width, columns) << name << " in " << columns;
            if (cut == whole) continue;
            // A cut shows as much of the end as fits: a wide character that
            // straddles the limit leaves a column at most.
            EXPECT_GE(width + 1, columns) << name << " in " << columns;
            const std::string marker = columns > 3 ? "..." : "";
            EXPECT_TRUE(cut.starts_with(marker) && whole.ends_with(cut.substr(marker.size())))
                << name << " in " << columns << ": " << cut;
        }
    }
}

// Plain lines and the results table keep a name whole and as it is, except
// for what would control the terminal that shows them.
TEST(Printable, ReplacesControlCharactersAndKeepsEverythingElse) {
    const struct {
        const char *what, *text, *shown;
    } cases[] = {
        {"plain text", "models/box.obj", "models/box.obj"},
        {"C0: escape, line feed, tab, bell", "a\x1b[31mb\nc\td\a", "a?[31mb?c?d?"},
        {"DEL", "a\x7f", "a?"},
        {"C1: CSI and NEL, two bytes each",
         "a\xc2\x9b"
         "2Jb\xc2\x85",
         "a?2Jb?"},
        {"the characters around C1", "\xc2\x7f\xc2\xa0\xc3\xa8", "\xc2?\xc2\xa0\xc3\xa8"},
        {"a lone lead byte at the end", "a\xc2", "a\xc2"},
        {"UTF-8 whose later bytes alone would be C1 (\xc5\x9b, \xe6\xa8\x9b)", "\xc5\x9b\xe6\xa8\x9b",
         "\xc5\x9b\xe6\xa8\x9b"},
        {"C1 bytes outside UTF-8, Latin-1 letters kept",
         "caf\xe9\x9b"
         "2J\x85\xff",
         "caf\xe9?2J?\xff"},
        {"C1 in sequences that are not UTF-8: overlong, surrogate, cut short", "\xc1\x9b\xed\xa0\x9b\xe6\x9b",
         "\xc1?\xed\xa0?\xe6?"},
    };
    for (const auto &c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.what;
}

TEST(Progress, ClockText) {
    const std::pair<double, const char *> cases[] = {{0, "0:00"},         {0.4, "0:00"},   {59.6, "1:00"},
                                                     {61, "1:01"},        {3599, "59:59"}, {3600, "1:00:00"},
                                                     {86399, "23:59:59"}, {-5, "0:00"}};
    for (const auto &[seconds, text] : cases) EXPECT_EQ(clockText(seconds), text) << seconds;
}

}  // namespace
}  // namespace quarnel::host::batch
