#include "geometry/stores.h"

#include <algorithm>
#include <iterator>

namespace quarnel::geometry {

Position cornerList[kStoreSlots];
std::int32_t cornerCount = 0;
Position weldedVertexTable[kStoreSlots];
std::int32_t weldedCount = 0;
std::int32_t indexList[kStoreSlots];

namespace {
constexpr Position kEmptySlot{kEmptySlotMarker, kEmptySlotMarker, kEmptySlotMarker};
}

void emptyCornerList() {
    std::fill(std::begin(cornerList), std::end(cornerList), kEmptySlot);
    cornerCount = 0;
}

void resetStores() {
    std::fill(std::begin(indexList), std::end(indexList), -1);
    emptyCornerList();
    std::fill(std::begin(weldedVertexTable), std::end(weldedVertexTable), kEmptySlot);
    weldedCount = 0;
}

}  // namespace quarnel::geometry
