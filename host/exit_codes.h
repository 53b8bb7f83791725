// The export tool's exit codes, one table for a single export and for a
// batch (where each file's failure keeps its code and the batch ends with
// the worst of them). Also listed in the usage text and the README.
#pragma once

namespace quarnel::host {

// Each kind of failure has its own; the first six keep the meanings they
// always had.
enum ExitCode {
    kExitSuccess = 0,
    kExitIncomplete = 1,  // the module left part of the model out, or --verify found a difference
    kExitUsage = 2,
    kExitInput = 3,
    kExitOutput = 4,
    kExitModule = 5,
    kExitTimeout = 6,         // the importer did not finish within --timeout
    kExitMemory = 7,          // the importer needed more than --max-memory
    kExitNothingWritten = 8,  // the model has triangles, but none of them could be written
    kExitCrashed = 9,         // the importer crashed, a signal ended its worker, or none could start
    kExitPreview = 10,        // the model file is written, but its picture could not be made
};

}  // namespace quarnel::host
