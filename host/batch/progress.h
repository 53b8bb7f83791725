// What a person sees while a batch runs, on standard error. On a terminal: one
// bar redrawn in place (files done of total, failures so far, the file in
// hand, elapsed time and an estimate of what is left), at most a few times a
// second, left as its final state on a line of its own at the end. Elsewhere
// (a pipe, a log): one plain line per finished file. Quiet: nothing. Names and
// reasons reach the sink with their control characters replaced, so that a
// file name cannot move the cursor or break a log's lines; on the bar, a name
// is also measured in the terminal's columns and cut between characters, and
// bytes that are not UTF-8 show as '?' (terminal_text.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/batch/outcome.h"

namespace quarnel::host::batch {

enum class ProgressStyle { bar, lines, quiet };

struct ProgressSink {
    std::FILE *stream = stderr;
    ProgressStyle style = ProgressStyle::lines;
    int columns = 80;               // the bar's width on the terminal
    std::function<double()> clock;  // seconds, from any fixed point; steady
};

// The style and width standard error asks for.
ProgressSink standardErrorSink(bool quiet);

// Not thread-safe: the scheduler calls it from one thread at a time.
class Progress {
  public:
    Progress(ProgressSink sink, std::size_t total);
    void started(const Job &job);
    void finished(const Job &job, const Outcome &outcome);
    // Redraws the bar when enough time has passed, so that the clock moves
    // while a long file is in hand.
    void tick();
    void finish();

    static constexpr double kRedrawInterval = 0.25;  // seconds between redraws

  private:
    void draw(bool final);
    std::string barLine(bool final) const;

    ProgressSink sink_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failures_ = 0;
    double start_;
    double lastDraw_ = -1;
    std::vector<std::string> inHand_;  // in the order they started
    bool drawn_ = false;
};

std::string clockText(double seconds);  // "m:ss", or "h:mm:ss" from an hour

}  // namespace quarnel::host::batch
