// A write that the program's end cuts off midway: what a user's Ctrl-C or a
// `kill` does to a tool that is writing a file.
#pragma once

#include <functional>

namespace quarnel::testing {

// Runs `write` in a child process that may write no more than 8 KiB to any
// file; the write past that ends the child by SIGTERM, as though someone
// ended the program at that moment. Returns the child's wait status, or -1
// if it could not be started.
int writeEndedBySignal(const std::function<void()> &write);

}  // namespace quarnel::testing
