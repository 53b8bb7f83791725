// Welding the same corners three ways in one run: the module's hash index,
// the linear scan of the straightforward exporter (twice per corner, one
// layer of 19998 corners at a time) and meshoptimizer's vertex remap.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <vector>

#include "bench/workloads.h"
#include "geometry/weld.h"

namespace quarnel::bench {
namespace {

const Corners &shape(int which) {
    static const Corners shapes[] = {distinctCorners(), surfaceCorners(), pooledLayerCorners()};
    return shapes[which];
}

void reportPerCorner(benchmark::State &state, std::size_t corners) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corners));
    state.counters["per_corner"] =
        benchmark::Counter(static_cast<double>(corners),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void moduleWeld(benchmark::State &state, int which) {
    const Corners &corners = shape(which);
    for (auto _ : state) {
        state.PauseTiming();
        geometry::resetStores();
        geometry::resetWeldIndex();
        state.ResumeTiming();
        for (const Position &corner : corners) benchmark::DoNotOptimize(geometry::weldPosition(corner));
    }
    reportPerCorner(state, corners.size());
}

// The straightforward weld: a scan from the first slot to the matching or
// the first empty one, once to add the layer's new positions and once more
// to number each corner.
class LinearScanWeld {
  public:
    LinearScanWeld() : table_(geometry::kStoreSlots, kEmpty) {}

    void weldLayer(const Position *corners, std::size_t count, std::int32_t *numbers) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t slot = scan(corners[i]);
            if (table_[slot].x == kEmpty.x && slot + 1 < table_.size()) table_[slot] = corners[i];
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t slot = scan(corners[i]);
            numbers[i] = table_[slot].x == kEmpty.x ? 0 : static_cast<std::int32_t>(slot + 1);
        }
    }

  private:
    static constexpr Position kEmpty{geometry::kEmptySlotMarker, geometry::kEmptySlotMarker,
                                     geometry::kEmptySlotMarker};

    std::size_t scan(const Position &p) const {
        std::size_t slot = 0;
        while (table_[slot].x != kEmpty.x &&
               !(table_[slot].x == p.x && table_[slot].y == p.y && table_[slot].z == p.z))
            ++slot;
        return slot;
    }

    std::vector<Position> table_;
};

void linearScanWeld(benchmark::State &state, int which) {
    const Corners &corners = shape(which);
    constexpr std::size_t kLayerCorners = geometry::kMaxLayerCorners;
    std::vector<std::int32_t> numbers(kLayerCorners);
    for (auto _ : state) {
        LinearScanWeld weld;
        for (std::size_t first = 0; first < corners.size(); first += kLayerCorners)
            weld.weldLayer(corners.data() + first, std::min(kLayerCorners, corners.size() - first),
                           numbers.data());
        benchmark::DoNotOptimize(numbers.data());
    }
    reportPerCorner(state, corners.size());
}

void meshoptimizerRemap(benchmark::State &state, int which) {
    const Corners &corners = shape(which);
    std::vector<unsigned int> remap(corners.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(meshopt_generateVertexRemap(
            remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(Position)));
    }
    reportPerCorner(state, corners.size());
}

enum Shape { kDistinct, kSurface, kPooledLayers };

BENCHMARK_CAPTURE(moduleWeld, distinct, kDistinct)->Name("weld/distinct/module");
BENCHMARK_CAPTURE(meshoptimizerRemap, distinct, kDistinct)->Name("weld/distinct/meshopt");
BENCHMARK_CAPTURE(linearScanWeld, distinct, kDistinct)
    ->Name("weld/distinct/linear_scan")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(moduleWeld, surface, kSurface)->Name("weld/surface/module");
BENCHMARK_CAPTURE(meshoptimizerRemap, surface, kSurface)->Name("weld/surface/meshopt");
BENCHMARK_CAPTURE(linearScanWeld, surface, kSurface)
    ->Name("weld/surface/linear_scan")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(moduleWeld, pooled, kPooledLayers)->Name("weld/pooled_layers/module");
BENCHMARK_CAPTURE(meshoptimizerRemap, pooled, kPooledLayers)->Name("weld/pooled_layers/meshopt");
BENCHMARK_CAPTURE(linearScanWeld, pooled, kPooledLayers)
    ->Name("weld/pooled_layers/linear_scan")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarnel::bench
