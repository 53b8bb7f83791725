// Where an export goes, and how it gets there whole: the module writes to a
// temporary file beside the output, which is renamed over the output (or,
// for "-", copied to standard output) only when the export is sound. Until
// then an existing output stays as it was, and on any failure, or when the
// tool is interrupted, the temporary file is removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "cleanup/pending_file.h"

namespace quarnel::host {

class OutputTarget {
  public:
    // Checks that `output` can take an export of `input` and creates the
    // temporary file. Refuses, with the reason in *error, an output that is
    // the input (however named, hard links included), a folder, a device or
    // a pipe, one in a missing folder or under a path through a file, and
    // one the system will not let us create; and standard output ("-")
    // when it is the input file.
    static std::optional<OutputTarget> prepare(const std::string &output, const std::string &input,
                                               std::string *error);

    OutputTarget(OutputTarget &&other) noexcept;
    OutputTarget &operator=(OutputTarget &&) = delete;
    OutputTarget(const OutputTarget &) = delete;
    ~OutputTarget();

    const std::string &temporaryPath() const { return temporary_; }
    bool toStandardOutput() const { return output_ == "-"; }

    // Puts the temporary file in place and returns the bytes put there, or
    // nothing with the reason in *error (the temporary file then removed).
    std::optional<std::uint64_t> commit(std::string *error);
    // Removes the temporary file; the output stays as it was.
    void discard();

  private:
    OutputTarget(std::string output, std::string temporary, mode_t mode, cleanup::PendingFile pending)
        : output_(std::move(output)),
          temporary_(std::move(temporary)),
          mode_(mode),
          pending_(std::move(pending)) {}

    std::optional<std::uint64_t> copyToStandardOutput(std::string *error);

    std::string output_;
    std::string temporary_;         // empty once committed or discarded
    mode_t mode_;                   // the output's permissions once in place
    cleanup::PendingFile pending_;  // removes the temporary file if a signal ends the tool
};

}  // namespace quarnel::host
