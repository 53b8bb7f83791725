// Runs each measured piece of work once, for scripts/callgrind.sh. Under
// callgrind every phase is counted on its own: the counters are zeroed just
// before it and dumped, under the phase's name, just after it, so that the
// set-up around it is never counted. The driver prints each phase's name and
// how many units of work it did, for the script to divide by. Built with
// QUARNEL_NO_BASELINES (the 32-bit build, which has no 32-bit
// meshoptimizer), it counts the module's work only.
#ifndef QUARNEL_NO_BASELINES
#include <meshoptimizer.h>
#endif
#include <valgrind/callgrind.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/export_driver.h"
#include "bench/linear_scan_weld.h"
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
    geometry::emptyWeldedTable();
    std::vector<std::int32_t> numbers(geometry::kMaxLayerCorners);
    bool welded = true;
    measure(phase, corners.size(), "corner", [&] { welded = weldInLayers(corners, numbers); });
    if (!welded) std::printf("(a corner found the table full)\n");
}

#ifndef QUARNEL_NO_BASELINES
// The baselines, counted the same way.
void measureBaselineWelds(const char *shape, const Corners &corners, bool withLinearScan) {
    std::vector<unsigned int> remap(corners.size());
    const std::string meshopt = std::string(shape) + "_meshopt";
    measure(meshopt.c_str(), corners.size(), "corner", [&] {
        meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(), corners.size(),
                                    sizeof(Position));
    });
    if (!withLinearScan) return;
    std::vector<std::int32_t> numbers;
    LinearScanWeld weld;
    const std::string linear = std::string(shape) + "_linear_scan";
    measure(linear.c_str(), corners.size(), "corner", [&] { weld.weldAll(corners, numbers); });
}
#else
void measureBaselineWelds(const char *, const Corners &, bool) {}
#endif

template <typename Format>
void measureFormat(const char *phase, const std::vector<double> &values, Format format) {
    char text[512];
    std::size_t length = 0;
    measure(phase, values.size(), "value", [&] {
        for (const double value : values) length += format(value, text);
    });
    if (length == 0) std::printf("(nothing written)\n");
}

void measureFormats(const char *range, const std::vector<double> &values, bool withBaselines) {
    const std::string name = std::string("format_") + range;
    measureFormat(name.c_str(), values,
                  [](double value, char *text) { return rwx::formatFixed4(value, text); });
    // The vertex lines' conversion, which takes the float itself.
    measureFormat((name + "_float").c_str(), values, [](double value, char *text) {
        return rwx::formatFloatFixed4(static_cast<float>(value), text);
    });
    if (!withBaselines) return;
    measureFormat((name + "_snprintf").c_str(), values, [](double value, char *text) {
        return static_cast<std::size_t>(std::snprintf(text, 512, "%.4f", value));
    });
    measureFormat((name + "_to_chars").c_str(), values, [](double value, char *text) {
        return static_cast<std::size_t>(
            std::to_chars(text, text + 512, value, std::chars_format::fixed, 4).ptr - text);
    });
}

}  // namespace
}  // namespace quarnel::bench

// With --baselines, the linear scan too (distinct corners only: it takes
// billions of instructions) and the other weld and conversion baselines.
int main(int argc, char **argv) {
    using namespace quarnel::bench;
    const bool baselines = argc > 1 && std::strcmp(argv[1], "--baselines") == 0;
    const Corners shapes[] = {distinctCorners(), surfaceCorners(), pooledLayerCorners()};
    const char *names[] = {"weld_distinct", "weld_surface", "weld_pooled_layers"};
    for (int i = 0; i < 3; ++i) {
        measureWeld(names[i], shapes[i]);
        if (baselines) measureBaselineWelds(names[i], shapes[i], i == 0);
    }
    const std::vector<double> ranges[] = {modelScaleValues(4096), wideRangeValues(4096)};
    const char *rangeNames[] = {"model_scale", "wide_range"};
    for (int i = 0; i < 2; ++i) measureFormats(rangeNames[i], ranges[i], baselines);

    const ExportModel model = pooledExportModel(kCapacityTriangles, kLayerCount);
    const std::string path = scratchFolder() + "/worst_case.rwx";
    // The first export also pays for the C library's first file; measure the
    // second.
    int32_t result = runExport(moduleApi(), model, path.c_str());
    measure("export_worst_case", 1, "export", [&] { result |= runExport(moduleApi(), model, path.c_str()); });
    std::printf("export_file_bytes %zu\n", readFile(path).size());
    return result == QUARNEL_EXPORT_COMPLETE ? 0 : 1;
}
