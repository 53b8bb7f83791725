#include "host/summary.h"

#include <cstdarg>
#include <cstdio>

namespace quarnel::host {
namespace {

constexpr std::size_t kListedLayers = 8;

void line(std::string &text, const char *format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    text += buffer;
    text += '\n';
}

const char *plural(std::size_t n, const char *one, const char *many) { return n == 1 ? one : many; }

}  // namespace

std::string summaryText(const Summary &summary, const Scene &scene, const LayerPlan &plan,
                        const ExportOutcome &outcome, bool verifyRan) {
    std::string text;
    line(text, "quarnel-export: %s -> %s", summary.input.c_str(), summary.output.c_str());
    line(text, "module      %s, extension .%s, %s", summary.description.c_str(), summary.extension.c_str(),
         summary.modulePath.c_str());
    line(text, "model       %s, %zu %s in %zu %s", scene.format.c_str(), scene.meshes.size(),
         plural(scene.meshes.size(), "mesh", "meshes"), scene.groups.size(),
         plural(scene.groups.size(), "group", "groups"));
    if (scene.skippedPrimitives > 0)
        line(text, "            %zu points and lines skipped: they have no surface", scene.skippedPrimitives);
    line(text, "layers      %zu (--layers %s)", plan.layers.size(), layerModeName(plan.mode));
    std::size_t patches = 0;
    for (std::size_t number = 0; number < plan.layers.size(); ++number) {
        const PlannedLayer &layer = plan.layers[number];
        patches += layer.patches.size();
        if (number < kListedLayers)
            line(text, "  layer %zu   %zu %s, %zu %s", number, layer.patches.size(),
                 plural(layer.patches.size(), "patch", "patches"), layer.triangleCount,
                 plural(layer.triangleCount, "triangle", "triangles"));
    }
    if (plan.layers.size() > kListedLayers)
        line(text, "  ...       and %zu more", plan.layers.size() - kListedLayers);
    line(text, "patches     %zu", patches);
    line(text,
         "triangles   %zu in the model, %zu written in both windings, %zu degenerate (no surface), %zu left "
         "out",
         outcome.total(&LayerOutcome::triangles), outcome.total(&LayerOutcome::written),
         outcome.total(&LayerOutcome::degenerate), outcome.dropped());
    line(text, "positions   %zu distinct (the module takes %zu)", outcome.distinctPositions,
         outcome.positionCapacity);
    line(text, "written     %ju bytes", summary.bytesWritten);
    const double total = summary.readSeconds + summary.exportSeconds + summary.verifySeconds;
    if (verifyRan)
        line(text, "time        %.3f s (reading %.3f s, export %.3f s, verify %.3f s)", total,
             summary.readSeconds, summary.exportSeconds, summary.verifySeconds);
    else
        line(text, "time        %.3f s (reading %.3f s, export %.3f s)", total, summary.readSeconds,
             summary.exportSeconds);
    if (verifyRan)
        line(text, "verified    %s: %zu triangles found in both windings over the same positions",
             summary.verified ? "ok" : "FAILED", summary.verifiedTriangles);
    return text;
}

}  // namespace quarnel::host
