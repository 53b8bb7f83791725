// The straightforward weld, the baseline of the weld benchmarks: a scan of
// the table from the first slot to the matching or the first empty one, once
// to add a layer's new positions and once more to number each corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/workloads.h"

namespace quarnel::bench {

class LinearScanWeld {
  public:
    LinearScanWeld() : table_(kSlots, kEmpty) {}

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

    // Welds `corners` one layer of 19998 at a time.
    void weldAll(const Corners &corners, std::vector<std::int32_t> &numbers) {
        constexpr std::size_t kLayerCorners = geometry::kMaxLayerCorners;
        numbers.resize(kLayerCorners);
        for (std::size_t first = 0; first < corners.size(); first += kLayerCorners) {
            const std::size_t count =
                corners.size() - first < kLayerCorners ? corners.size() - first : kLayerCorners;
            weldLayer(corners.data() + first, count, numbers.data());
        }
    }

  private:
    // A table of 20000 slots whose end is its first empty slot, marked by an
    // x no corner of the workloads has.
    static constexpr std::size_t kSlots = 20000;
    static constexpr Position kEmpty{-999.999f, -999.999f, -999.999f};

    std::size_t scan(const Position &p) const {
        std::size_t slot = 0;
        while (table_[slot].x != kEmpty.x &&
               !(table_[slot].x == p.x && table_[slot].y == p.y && table_[slot].z == p.z))
            ++slot;
        return slot;
    }

    std::vector<Position> table_;
};

}  // namespace quarnel::bench
