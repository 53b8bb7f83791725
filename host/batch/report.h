// A batch's results for people and programs: the table printed at the end,
// and the report file as JSON or as one self-contained HTML page.
#pragma once

#include <string>
#include <vector>

#include "host/batch/outcome.h"

namespace quarnel::host::batch {

struct BatchResult {
    std::vector<Job> jobs;
    std::vector<Outcome> outcomes;  // one per job, in the same order
    double seconds = 0;             // the whole batch, wall clock
};

// Per file its status and figures, then the totals; failed files come last,
// each with its reason.
std::string summaryTable(const BatchResult &result);

std::string jsonReport(const BatchResult &result);

// Pictures are embedded as data URIs; a picture that cannot be read is left
// out of its row with a note, never failing the page.
std::string htmlReport(const BatchResult &result);

// Chooses the kind by the name's extension (.json, .html or .htm, any case)
// and writes the file under a temporary name beside it, renamed into place
// when complete. Returns false with the reason in *error.
bool writeReport(const BatchResult &result, const std::string &path, std::string *error);

// Whether a report can be written at `path`, asked before the batch runs so
// that a missing or locked folder is found at once: makes the temporary file
// writeReport would and removes it. Returns false with the reason in *error.
bool canWriteReport(const std::string &path, std::string *error);

std::string base64(const std::string &bytes);

}  // namespace quarnel::host::batch
