// Welding the same corners three ways in one run: the module's hash index,
// the linear scan of the straightforward exporter (twice per corner, one
// layer of 19998 corners at a time) and meshoptimizer's vertex remap.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <vector>

#include "bench/linear_scan_weld.h"
#include "bench/statistics.h"
#include "bench/workloads.h"
#include "geometry/weld.h"

namespace quarnel::bench {
namespace {

const Corners &shape(int which) {
    // Built once on first use and indexed by Shape, so every benchmark of a shape welds exactly
    // the same corners.
    static const Corners shapes[] = {distinctCorners(), surfaceCorners(), pooledLayerCorners()};
    return shapes[which];
}

void reportPerCorner(benchmark::State &state, std::size_t corners) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corners));
    // kIsIterationInvariantRate with kInvert turns the corner count into time per corner: 20000
    // corners in 200 µs show as 10 ns.
    state.counters["per_corner"] =
        benchmark::Counter(static_cast<double>(corners),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void moduleWeld(benchmark::State &state, int which) {
    const Corners &corners = shape(which);
    // weldInLayers writes one layer's numbers at a time into this buffer, so it needs
    // kMaxLayerCorners entries.
    std::vector<std::int32_t> numbers(geometry::kMaxLayerCorners);
    for (auto _ : state) {
        // The module's welded table persists between calls, so it is emptied before each
        // iteration, outside the timing, and each weld starts from nothing.
        state.PauseTiming();
        geometry::emptyWeldedTable();
        state.ResumeTiming();
        weldInLayers(corners, numbers);
        benchmark::DoNotOptimize(numbers.data());
    }
    reportPerCorner(state, corners.size());
}

void linearScanWeld(benchmark::State &state, int which) {
    const Corners &corners = shape(which);
    std::vector<std::int32_t> numbers;
    for (auto _ : state) {
        // Constructed inside the timed loop, so filling its 20000 slots with the empty marker is
        // counted, as the straightforward exporter's beginExport also pays for its reset.
        LinearScanWeld weld;
        weld.weldAll(corners, numbers);
        benchmark::DoNotOptimize(numbers.data());
    }
    reportPerCorner(state, corners.size());
}

void meshoptimizerRemap(benchmark::State &state, int which) {
    const Corners &corners = shape(which);
    std::vector<unsigned int> remap(corners.size());
    for (auto _ : state) {
        // With no index buffer meshopt reads the corners as an unindexed stream of
        // sizeof(Position)-byte vertices and gives each a number shared by equal vertices; the
        // returned distinct count is kept live.
        benchmark::DoNotOptimize(meshopt_generateVertexRemap(
            remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(Position)));
    }
    reportPerCorner(state, corners.size());
}

// The order must match the shapes array in shape().
enum Shape { kDistinct, kSurface, kPooledLayers };

BENCHMARK_CAPTURE(moduleWeld, distinct, kDistinct)->Name("weld/distinct/module")->Apply(reportMinimum);
BENCHMARK_CAPTURE(meshoptimizerRemap, distinct, kDistinct)
    ->Name("weld/distinct/meshopt")
    ->Apply(reportMinimum);
// The linear scan is much slower than the other two, so its times are shown in milliseconds.
BENCHMARK_CAPTURE(linearScanWeld, distinct, kDistinct)
    ->Name("weld/distinct/linear_scan")
    ->Apply(reportMinimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(moduleWeld, surface, kSurface)->Name("weld/surface/module")->Apply(reportMinimum);
BENCHMARK_CAPTURE(meshoptimizerRemap, surface, kSurface)->Name("weld/surface/meshopt")->Apply(reportMinimum);
BENCHMARK_CAPTURE(linearScanWeld, surface, kSurface)
    ->Name("weld/surface/linear_scan")
    ->Apply(reportMinimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(moduleWeld, pooled, kPooledLayers)->Name("weld/pooled_layers/module")->Apply(reportMinimum);
BENCHMARK_CAPTURE(meshoptimizerRemap, pooled, kPooledLayers)
    ->Name("weld/pooled_layers/meshopt")
    ->Apply(reportMinimum);
BENCHMARK_CAPTURE(linearScanWeld, pooled, kPooledLayers)
    ->Name("weld/pooled_layers/linear_scan")
    ->Apply(reportMinimum)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarnel::bench
