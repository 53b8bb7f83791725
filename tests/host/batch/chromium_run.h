// Headless Chromium run from a test, for pages the tests write: its
// output (--dump-dom) and exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quarnel::test_browser {

struct BrowserRun {
    int exitCode;
    std::string output;
};

// Wraps text in single quotes for the shell. Each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
inline std::string quoted(const std::string &text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Only the profile is quoted here; arguments go into the shell command as they stand. stderr is
// discarded, so output holds only what the browser printed.
inline BrowserRun chromium(const std::string &profile, const std::string &arguments) {
    const std::string command =
        "timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync --hide-scrollbars "
        "--user-data-dir=" +
        quoted(profile) + " " + arguments + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    // No shell could be started: -1 and no output.
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    char buffer[4096];
    // Reads to the end of the pipe; pclose then waits for the command to end.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    // A run ended by a signal gives -1. When the 180-second limit cuts a run off, timeout's own
    // exit code comes back as an ordinary exit.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace quarnel::test_browser
