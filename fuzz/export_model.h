// What the entry points answer, worked out from the header's contract alone
// with sorted arrays for the weld: cheap enough to follow the largest inputs,
// where the reference exporter's linear scan would take seconds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quarnel.h"

namespace quarnel::fuzz {

class ExportModel {
  public:
    // The state right after a complete export of one empty layer 0.
    ExportModel() = default;

    // A path ending in "/missing/x.rwx" does not open; every other does.
    std::int32_t beginExport(const char *path);
    void beginLayer(std::int32_t layer, std::int32_t value);
    void exportPatch(const PatchRecord *patch);
    std::int32_t endLayer();
    std::int32_t endExport();
    void describeMe() {}

    std::int32_t lastLayer() const { return lastLayer_; }

  private:
    void weld();

    using Key = std::array<float, 3>;

    bool fileOpen_ = false;
    int pass_ = 2;
    bool leftOut_ = false;
    std::int32_t lastLayer_ = 0;
    bool incomplete_ = false;
    std::int32_t corners_ = 0;
    std::vector<Key> layerCorners_;
    std::vector<Key> table_;  // sorted
};

}  // namespace quarnel::fuzz
