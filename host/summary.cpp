/*
 * Turns a Summary into wire bytes and back, and into the printed report. Writing and reading both
 * walk visitFields, so one list of fields sets the byte order at both ends. picture and
 * pictureSeconds are not on that list, since the tool fills them after it reads the worker's
 * message. Each report line goes through line(), which sizes the text to fit.
 */
#include "host/summary.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace quarnel::host {
namespace {

// Sized to the line: a long path or name is never cut.
void line(std::string &text, const char *format, ...) {
    // The first vsnprintf uses up its va_list, so a copy is kept for the second call, which does
    // the writing.
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    // A null buffer of size 0 only measures. The count leaves out the terminating zero, and on a
    // format error (a negative count) only the newline is added.
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(length));
        // The size length + 1 lets vsnprintf put its terminating zero in the string's own
        // terminator slot, so no character of the line is cut.
        std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1, format, again);
    }
    va_end(again);
    text += '\n';
}

const char *plural(std::uint64_t n, const char *one, const char *many) { return n == 1 ? one : many; }

// Every field in one order, for writing and reading alike.
template <typename Fields, typename Visit>
void visitFields(Fields &s, Visit &&visit) {
    // A field left off this list never crosses the wire. Fields is a template so the same list
    // binds to a const Summary for writing and to a mutable one for reading.
    visit(s.modulePath, s.description, s.extension, s.input, s.output, s.format, s.meshes, s.groups,
          s.skippedPrimitives, s.layerMode, s.plannedLayers, s.listedLayers, s.patches, s.triangles,
          s.written, s.degenerate, s.leftOut, s.modelPositions, s.modelPositionsComplete, s.takenPositions,
          s.positionCapacity, s.bytesWritten, s.readSeconds, s.exportSeconds, s.verifySeconds, s.verifyRan,
          s.verified, s.verifiedTriangles);
}

}  // namespace

void Summary::write(WireWriter &out) const {
    // The comma fold puts the fields strictly left to right, the order read expects.
    visitFields(*this, [&](const auto &...fields) { (out.put(fields), ...); });
}

void Summary::read(WireReader &in) {
    visitFields(*this, [&](auto &...fields) { (in.get(fields), ...); });
}

std::string summaryText(const Summary &s) {
    std::string text;
    line(text, "quarnel-export: %s -> %s", s.input.c_str(), s.output.c_str());
    line(text, "module      %s, extension .%s, %s", s.description.c_str(), s.extension.c_str(),
         s.modulePath.c_str());
    line(text, "model       %s, %" PRIu64 " %s in %" PRIu64 " %s", s.format.c_str(), s.meshes,
         plural(s.meshes, "mesh", "meshes"), s.groups, plural(s.groups, "group", "groups"));
    if (s.skippedPrimitives > 0)
        line(text, "            %" PRIu64 " points and lines skipped: they have no surface",
             s.skippedPrimitives);
    line(text, "layers      %" PRIu64 " (--layers %s)", s.plannedLayers, s.layerMode.c_str());
    // With 8 planned layers and 3 listed, layers 0 to 2 get a line each, followed by "... and 5
    // more".
    for (std::size_t number = 0; number < s.listedLayers.size(); ++number)
        line(text, "  layer %zu   %s", number, s.listedLayers[number].c_str());
    if (s.plannedLayers > s.listedLayers.size())
        line(text, "  ...       and %" PRIu64 " more", s.plannedLayers - s.listedLayers.size());
    line(text, "patches     %" PRIu64, s.patches);
    line(text,
         "triangles   %" PRIu64 " in the model, %" PRIu64 " written in both windings, %" PRIu64
         " degenerate (no surface), %" PRIu64 " left out",
         s.triangles, s.written, s.degenerate, s.leftOut);
    // When not every position was counted, the count is a lower bound and is printed after "at
    // least ".
    line(text,
         "positions   %s%" PRIu64 " distinct in the model, %" PRIu64
         " in the triangles the module takes (it holds %" PRIu64 ")",
         s.modelPositionsComplete ? "" : "at least ", s.modelPositions, s.takenPositions, s.positionCapacity);
    line(text, "written     %" PRIu64 " bytes", s.bytesWritten);
    // The total always sums all three phases; only the printed breakdown drops verify when it did
    // not run.
    const double total = s.readSeconds + s.exportSeconds + s.verifySeconds;
    if (s.verifyRan)
        line(text, "time        %.3f s (reading %.3f s, export %.3f s, verify %.3f s)", total, s.readSeconds,
             s.exportSeconds, s.verifySeconds);
    else
        line(text, "time        %.3f s (reading %.3f s, export %.3f s)", total, s.readSeconds,
             s.exportSeconds);
    if (s.verifyRan)
        line(text, "verified    %s: %" PRIu64 " triangles found in both windings over the same positions",
             s.verified ? "ok" : "FAILED", s.verifiedTriangles);
    if (!s.picture.empty()) line(text, "preview     %s (%.3f s)", s.picture.c_str(), s.pictureSeconds);
    return text;
}

}  // namespace quarnel::host
