// Runs each measured piece of work once, for scripts/callgrind.sh. Under
// callgrind every phase is counted on its own: the counters are zeroed just
// before it and dumped, under the phase's name, just after it, so that the
// set-up around it is never counted. The driver prints each phase's name and
// how many units of work it did, for the script to divide by.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>

#include "bench/export_driver.h"
#include "bench/workloads.h"
#include "geometry/weld.h"
#include "rwx/number_format.h"

namespace quarnel::bench {
namespace {

template <typename Work>
void measure(const char *phase, std::size_t units, const char *unit, Work work) {
    CALLGRIND_ZERO_STATS;
    work();
    CALLGRIND_DUMP_STATS_AT(phase);
    std::printf("%s %zu %s\n", phase, units, unit);
}

void measureWeld(const char *phase, const Corners &corners) {
    geometry::resetStores();
    geometry::resetWeldIndex();
    std::int32_t sum = 0;
    measure(phase, corners.size(), "corner", [&] {
        for (const Position &corner : corners) sum += geometry::weldPosition(corner);
    });
    if (sum == 0) std::printf("(no corner welded)\n");
}

void measureFormat(const char *phase, const std::vector<double> &values) {
    char text[rwx::kFixedFormatMaxLength];
    std::size_t length = 0;
    measure(phase, values.size(), "value", [&] {
        for (const double value : values) length += rwx::formatFixed4(value, text);
    });
    if (length == 0) std::printf("(nothing written)\n");
}

}  // namespace
}  // namespace quarnel::bench

int main() {
    using namespace quarnel::bench;
    measureWeld("weld_distinct", distinctCorners());
    measureWeld("weld_surface", surfaceCorners());
    measureWeld("weld_pooled_layers", pooledLayerCorners());
    measureFormat("format_model_scale", modelScaleValues(4096));
    measureFormat("format_wide_range", wideRangeValues(4096));

    const ExportModel model = pooledExportModel(kCapacityTriangles, kLayerCount);
    const std::string path = scratchFolder() + "/worst_case.rwx";
    // The first export also pays for the C library's first file; measure the
    // second.
    int32_t result = runExport(moduleApi(), model, path.c_str());
    measure("export_worst_case", 1, "export", [&] { result |= runExport(moduleApi(), model, path.c_str()); });
    std::printf("export_file_bytes %zu\n", readFile(path).size());
    return result == QUARNEL_EXPORT_COMPLETE ? 0 : 1;
}
