/*
 * Reports batch progress on standard error in one of three styles, which standardErrorSink picks.
 * Progress keeps counts of finished and failed files and the list of inputs in hand. started,
 * finished and tick feed it, and finish draws the bar's last state. Bar redraws are limited by the
 * sink's clock, and each redraw rebuilds the whole line.
 */
#include "host/batch/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/batch/terminal_text.h"

namespace quarnel::host::batch {
namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string clockText(double seconds) {
    // Rounded to whole seconds and floored at 0: 3725.4 gives "1:02:05", and 65 gives "1:05".
    const long long whole = std::llround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

ProgressSink standardErrorSink(bool quiet) {
    ProgressSink sink;
    sink.stream = stderr;
    sink.clock = steadySeconds;
    if (quiet) {
        sink.style = ProgressStyle::quiet;
    } else if (isatty(STDERR_FILENO)) {
        sink.style = ProgressStyle::bar;
        winsize size{};
        // The width is taken only when the terminal reports one; otherwise 80 stays.
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) sink.columns = size.ws_col;
    }
    return sink;
}

Progress::Progress(ProgressSink sink, std::size_t total) : sink_(std::move(sink)), total_(total) {
    // Falls back to the steady clock when none is given, so start_ and later readings always have
    // a clock.
    if (!sink_.clock) sink_.clock = steadySeconds;
    start_ = sink_.clock();
}

void Progress::started(const Job &job) {
    inHand_.push_back(job.input);
    if (sink_.style == ProgressStyle::bar) draw(false);
}

void Progress::finished(const Job &job, const Outcome &outcome) {
    ++done_;
    if (outcome.status == Status::failed) ++failures_;
    // Only the first entry with this input is removed, so two jobs with one input leave one of
    // them in hand.
    if (const auto at = std::find(inHand_.begin(), inHand_.end(), job.input); at != inHand_.end())
        inHand_.erase(at);
    if (sink_.style == ProgressStyle::lines) {
        std::string line = "[" + std::to_string(done_) + "/" + std::to_string(total_) + "] " +
                           statusName(outcome.status) + " " + printable(job.input);
        if (!outcome.reason.empty()) line += ": " + printable(outcome.reason);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, " (%.1f s)\n", outcome.seconds);
        std::fputs((line + seconds).c_str(), sink_.stream);
        std::fflush(sink_.stream);
    } else if (sink_.style == ProgressStyle::bar) {
        draw(false);
    }
}

void Progress::tick() {
    if (sink_.style == ProgressStyle::bar) draw(false);
}

void Progress::finish() {
    if (sink_.style == ProgressStyle::bar) draw(true);
}

void Progress::draw(bool final) {
    const double now = sink_.clock();
    // The final draw always happens; any other draw is skipped within kRedrawInterval seconds of
    // the last one.
    if (!final && drawn_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    drawn_ = true;
    // Carriage return, the line, then erase what a longer earlier line left.
    std::fputs(("\r" + barLine(final) + "\x1b[K" + (final ? "\n" : "")).c_str(), sink_.stream);
    std::fflush(sink_.stream);
}

std::string Progress::barLine(bool final) const {
    const double elapsed = sink_.clock() - start_;
    constexpr std::size_t kBarWidth = 20;
    // Rounded down to whole columns: 7 of 20 files fills 7, and 7 of 30 fills 4; an empty batch
    // shows a full bar.
    const std::size_t filled = total_ == 0 ? kBarWidth : done_ * kBarWidth / total_;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                       std::to_string(done_) + "/" + std::to_string(total_) + " files";
    if (failures_ > 0) line += ", " + std::to_string(failures_) + " failed";
    line += ", " + clockText(elapsed);
    if (!final) {
        // The mean time per finished file times the files left: 5 of 20 done after 1:00 shows
        // "about 3:00 left".
        if (done_ > 0 && done_ < total_)
            line += ", about " +
                    clockText(elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_)) +
                    " left";
    }
    // One column is kept free: a line that fills the terminal's width wraps
    // on some terminals, and the next carriage return would not reach it.
    // The line so far is ASCII, a byte to a column; the name is measured in
    // columns.
    const std::size_t width = static_cast<std::size_t>(std::max(sink_.columns, 20)) - 1;
    if (line.size() > width) return line.substr(0, width);
    constexpr std::size_t kShortestName = 8;
    // The oldest file in hand is shown after two spaces, fitted by terminalTail into the room
    // left, and only when at least 8 columns remain for it.
    if (!final && !inHand_.empty() && width - line.size() >= 2 + kShortestName)
        line += "  " + terminalTail(inHand_.front(), width - line.size() - 2);
    return line;
}

}  // namespace quarnel::host::batch
