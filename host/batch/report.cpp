/*
 * Turns a BatchResult into three forms: a fixed-width text table, an indented JSON document, and
 * one HTML page with previews embedded as base64 data URIs plus a small sorting script. All three
 * take their row order from reportOrder and their sums from totalsOf, and outcome i is always
 * shown with jobs[i]. writeReport picks JSON or HTML by the path's extension, writes the text to a
 * temporary file beside the target through openTemporary, and renames it into place.
 * canWriteReport makes and removes that same temporary file beforehand, so a folder problem shows
 * up before any work is done.
 */
#include "host/batch/report.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cleanup/pending_file.h"
#include "host/batch/terminal_text.h"

namespace quarnel::host::batch {
namespace {

// Sums over every outcome, so ok + incomplete + failed always equals outcomes.size().
struct Totals {
    std::size_t ok = 0;
    std::size_t incomplete = 0;
    std::size_t failed = 0;
    std::uint64_t triangles = 0;
    std::uint64_t positions = 0;
    std::uint64_t bytes = 0;
    double seconds = 0;  // the files' times added up
};

Totals totalsOf(const BatchResult &result) {
    Totals totals;
    for (const Outcome &outcome : result.outcomes) {
        (outcome.status == Status::ok           ? totals.ok
         : outcome.status == Status::incomplete ? totals.incomplete
                                                : totals.failed)++;
        totals.triangles += outcome.triangles;
        totals.positions += outcome.positions;
        totals.bytes += outcome.bytes;
        totals.seconds += outcome.seconds;
    }
    return totals;
}

// Completed files first in the batch's order, then the failures.
std::vector<std::size_t> reportOrder(const BatchResult &result) {
    std::vector<std::size_t> order(result.outcomes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable partition keeps the batch's order within each group. For example, statuses [failed,
    // ok, incomplete, failed] give the order [1, 2, 0, 3].
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return result.outcomes[i].status != Status::failed; });
    return order;
}

// Sized to the text: a long path is never cut.
std::string formatted(const char *format, auto... values) {
    // With a null buffer and size 0, snprintf writes nothing and returns the length the text
    // needs, not counting its terminator.
    const int length = std::snprintf(nullptr, 0, format, values...);
    // A negative length (an encoding error) and an empty text both give an empty string.
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // Passing size() + 1 lets snprintf put its terminating NUL in the slot std::string keeps past
    // the text, so all `length` characters fit.
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// Escapes the characters that could end an element or a double-quoted attribute; every attribute
// htmlReport writes is double-quoted.
std::string escapedHtml(const std::string &text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The header, each file row and the totals row share this format, so the columns line up until a
// value is wider than its field. The file name comes last and unpadded, so a long path moves no
// other column.
constexpr const char *kRow = "%-10s %10s %9s %6s %11s %8s  %s\n";

}  // namespace

std::string summaryTable(const BatchResult &result) {
    std::string table =
        formatted(kRow, "status", "triangles", "positions", "layers", "bytes", "seconds", "file");
    for (const std::size_t i : reportOrder(result)) {
        const Outcome &outcome = result.outcomes[i];
        const bool figures = outcome.status != Status::failed;
        // The c_str() pointers of the temporary strings stay valid until the end of this full
        // expression, which covers the formatted call.
        table += formatted(
            kRow, statusName(outcome.status), figures ? std::to_string(outcome.triangles).c_str() : "-",
            figures ? std::to_string(outcome.positions).c_str() : "-",
            figures ? std::to_string(outcome.layers).c_str() : "-",
            figures ? std::to_string(outcome.bytes).c_str() : "-", formatted("%.2f", outcome.seconds).c_str(),
            printable(result.jobs[i].input).c_str());
        // Eleven spaces are the width of the status field plus its separating space, so the reason
        // starts under the triangles column.
        if (!outcome.reason.empty()) table += "           " + printable(outcome.reason) + "\n";
    }
    const Totals totals = totalsOf(result);
    // The totals row leaves layers blank and shows result.seconds, the batch's wall clock, rather
    // than the per-file times added up in Totals.
    table += formatted(kRow, "total", std::to_string(totals.triangles).c_str(),
                       std::to_string(totals.positions).c_str(), "", std::to_string(totals.bytes).c_str(),
                       formatted("%.2f", result.seconds).c_str(),
                       formatted("%zu files: %zu ok, %zu incomplete, %zu failed", result.outcomes.size(),
                                 totals.ok, totals.incomplete, totals.failed)
                           .c_str());
    return table;
}

std::string jsonReport(const BatchResult &result) {
    const Totals totals = totalsOf(result);
    // ordered_json keeps keys in insertion order, so every file object lists its fields in the
    // order written below.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const std::size_t i : reportOrder(result)) {
        const Outcome &outcome = result.outcomes[i];
        nlohmann::ordered_json file = {
            {"input", result.jobs[i].input},
            {"output", result.jobs[i].output},
            {"status", statusName(outcome.status)},
            {"exitCode", outcome.exitCode},
            {"reason", outcome.reason},
            {"triangles", outcome.triangles},
            {"positions", outcome.positions},
            {"layers", outcome.layers},
            {"bytes", outcome.bytes},
            {"seconds", outcome.seconds},
        };
        // The preview is the picture's path, or JSON null when the file has none.
        file["preview"] = outcome.preview ? nlohmann::ordered_json(*outcome.preview) : nullptr;
        files.push_back(std::move(file));
    }
    const nlohmann::ordered_json report = {
        {"exitCode", batchExitCode(result.outcomes)},
        {"seconds", result.seconds},
        {"totals",
         {{"files", result.outcomes.size()},
          {"ok", totals.ok},
          {"incomplete", totals.incomplete},
          {"failed", totals.failed},
          {"triangles", totals.triangles},
          {"positions", totals.positions},
          {"bytes", totals.bytes}}},
        {"files", std::move(files)},
    };
    // Names that are not UTF-8 are kept readable instead of failing the report.
    return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string base64(const std::string &bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Reserves room for four digits per group of up to three bytes, e.g. 4 bytes give (4 + 2) / 3
    // * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // This is the number of real bytes in this group, 1 to 3; only the last group can be
        // short.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // Emits n + 1 six-bit digits and pads with '=' up to four. For example, "M" (0x4D) gives
        // group 0x4D0000, digits 19 and 16, hence "TQ==".
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kDigits[group >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}

std::string htmlReport(const BatchResult &result) {
    const Totals totals = totalsOf(result);
    std::string page = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>quarnel-export batch report</title>
<style>
body{font-family:sans-serif;margin:1.5em;color:#2c3038}
table{border-collapse:collapse}
th,td{padding:.3em .7em;border-bottom:1px solid #d8dbe0;text-align:right;vertical-align:middle}
th{cursor:pointer;background:#eceef1;user-select:none}
td.text,th.text{text-align:left}
tr.failed td{background:#fbeaea}
tr.incomplete td{background:#fdf6e3}
img{max-width:200px;max-height:150px;display:block}
</style></head><body>
<h1>quarnel-export batch report</h1>
)";
    page += formatted("<p id=\"totals\">%zu files: %zu ok, %zu incomplete, %zu failed; ",
                      result.outcomes.size(), totals.ok, totals.incomplete, totals.failed);
    // The casts make each argument match %llu, whatever type std::uint64_t is on the platform.
    page += formatted(
        "%llu triangles, %llu positions, %llu bytes written in %.2f s; exit code %d.</p>\n",
        static_cast<unsigned long long>(totals.triangles), static_cast<unsigned long long>(totals.positions),
        static_cast<unsigned long long>(totals.bytes), result.seconds, batchExitCode(result.outcomes));
    page +=
        "<table id=\"files\"><thead><tr><th class=\"text\">file</th><th class=\"text\">status</th>"
        "<th>triangles</th><th>positions</th><th>layers</th><th>bytes</th><th>seconds</th>"
        "<th class=\"text\">reason</th><th class=\"text\">preview</th></tr></thead><tbody>\n";
    for (const std::size_t i : reportOrder(result)) {
        const Outcome &outcome = result.outcomes[i];
        const char *status = statusName(outcome.status);
        // The row's class is the status name, so rows named failed or incomplete pick up the
        // stylesheet's background colours.
        page += formatted("<tr class=\"%s\"><td class=\"text\">", status) +
                escapedHtml(result.jobs[i].input) + formatted("</td><td class=\"text\">%s</td>", status);
        // All four figures are printed for every row, failed ones included, unlike the table's
        // "-".
        for (const std::uint64_t figure :
             {outcome.triangles, outcome.positions, outcome.layers, outcome.bytes})
            page += formatted("<td>%llu</td>", static_cast<unsigned long long>(figure));
        page += formatted("<td>%.2f</td><td class=\"text\">", outcome.seconds) + escapedHtml(outcome.reason) +
                "</td><td class=\"text\">";
        if (outcome.preview) {
            // Reads the whole picture in binary. If the file fails to open, the stream yields
            // nothing and `picture` stays empty.
            std::ifstream in(*outcome.preview, std::ios::binary);
            const std::string picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // An empty or unreadable picture leaves a note in the cell instead of an image, so the
            // page is still produced.
            if (in.bad() || picture.empty())
                page += "(picture missing: " + escapedHtml(*outcome.preview) + ")";
            else
                page += "<img alt=\"preview of " + escapedHtml(result.jobs[i].input) +
                        "\" src=\"data:image/png;base64," + base64(picture) + "\">";
        }
        // This closes the preview cell and the row for files both with and without a picture.
        page += "</td></tr>\n";
    }
    // Sorting: a click on a header orders the rows by that column, numbers as
    // numbers, and a second click on the same header reverses the order.
    // When everything has loaded, the page notes how many pictures decoded,
    // for whoever checks the page without looking at it.
    page += R"(</tbody></table>
<script>
(function () {
  var table = document.getElementById('files');
  var headers = table.tHead.rows[0].cells;
  var sorted = -1, ascending = true;
  function key(row, column) {
    var text = row.cells[column].textContent;
    var number = parseFloat(text);
    return isNaN(number) || column < 2 ? text.toLowerCase() : number;
  }
  Array.prototype.forEach.call(headers, function (header, column) {
    header.addEventListener('click', function () {
      ascending = sorted === column ? !ascending : true;
      sorted = column;
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a, column), y = key(b, column);
        return (x < y ? -1 : x > y ? 1 : 0) * (ascending ? 1 : -1);
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
  window.addEventListener('load', function () {
    var images = document.images, loaded = 0, widths = [];
    for (var i = 0; i < images.length; ++i) {
      if (images[i].complete && images[i].naturalWidth > 0) ++loaded;
      widths.push(images[i].naturalWidth);
    }
    var note = document.createElement('p');
    note.id = 'pictures';
    note.textContent = 'pictures loaded: ' + loaded + ' of ' + images.length;
    note.setAttribute('data-widths', widths.join(' '));
    document.body.appendChild(note);
  });
})();
</script>
</body></html>
)";
    return page;
}

namespace {

// The report's temporary file beside it, removed if a signal ends the tool
// before it is in place. Nothing, with *error set, when it cannot be made.
std::FILE *openTemporary(const std::string &path, std::string *temporary, cleanup::PendingFile *pending,
                         std::string *error) {
    *temporary = path + ".tmp-" + std::to_string(getpid());
    // The temporary name carries the process id, so two runs writing the same report do not share
    // a file. O_TRUNC empties a leftover file of the same name.
    const int descriptor = pending->create(
        temporary, [](char *name) { return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    std::FILE *file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + strerror(errno);
        // When open succeeded but fdopen failed, the descriptor is closed and the file unlinked.
        // The message was built first, while errno still held fdopen's error.
        if (descriptor >= 0) {
            close(descriptor);
            unlink(temporary->c_str());
        }
    }
    return file;
}

}  // namespace

bool canWriteReport(const std::string &path, std::string *error) {
    std::error_code failed;
    // The error_code overload does not throw, and a path that does not exist yet counts as not a
    // folder.
    if (std::filesystem::is_directory(path, failed)) {
        *error = "cannot write " + path + ": it is a folder";
        return false;
    }
    std::string temporary;
    cleanup::PendingFile pending;
    std::FILE *file = openTemporary(path, &temporary, &pending, error);
    if (file == nullptr) return false;
    // Closes the probe file and removes it; true is returned even if the removal fails.
    std::fclose(file);
    std::remove(temporary.c_str());
    return true;
}

bool writeReport(const BatchResult &result, const std::string &path, std::string *error) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The casts through unsigned char keep tolower defined for bytes above 0x7F. Lowercasing lets
    // "REPORT.HTML" match.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string text;
    // The text is built before any file is opened, so an unknown extension leaves nothing on disk.
    if (extension == ".json")
        text = jsonReport(result);
    else if (extension == ".html" || extension == ".htm")
        text = htmlReport(result);
    else {
        *error = "cannot tell what kind of report " + path + " is: its name should end in .json or .html";
        return false;
    }
    std::string temporary;
    cleanup::PendingFile pending;
    std::FILE *file = openTemporary(path, &temporary, &pending, error);
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // errno is saved here because fclose can overwrite it.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    // The rename runs only after a full write and a successful close, so the file at `path` is
    // never left half-written.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + strerror(!written ? writeErrno : errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace quarnel::host::batch
