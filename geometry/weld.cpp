#include "geometry/weld.h"

#include <bit>
#include <cstddef>

namespace quarnel::geometry {
namespace {

// A power of two above three times the table's capacity keeps the index at
// most 31% full, so probe runs stay short.
constexpr std::uint32_t kIndexBits = 16;
constexpr std::uint32_t kIndexSize = 1u << kIndexBits;
constexpr std::uint16_t kEmptyBucket = 0;
static_assert(kMaxWeldedPositions < 0xFFFF, "slot numbers fit in a bucket");

// Table slot + 1 by bucket, kEmptyBucket where none, so that the index is
// empty from the moment the module is loaded. Probing is linear: bucket,
// bucket + 1, ... wrapping at the end.
std::uint16_t weldIndex[kIndexSize];
// The bucket of each occupied slot, for emptying the index.
std::uint16_t bucketOfSlot[kMaxWeldedPositions];

// A position as three words of float bits, with minus zero made plus zero:
// minus zero is the one value whose bits other than the sign are all zero.
// Plus and minus zero are then the same bits, and, NaN excluded, two
// positions are equal exactly when their words are. Both zeros write the
// same text, so the table keeps the made-plus zero. Integer work, unlike
// adding +0.0, holds in every rounding mode a host may have set, and needs no
// floating-point unit on the 32-bit build.
std::uint32_t canonical(float coordinate) {
    const auto bits = std::bit_cast<std::uint32_t>(coordinate);
    return (bits << 1) == 0 ? 0 : bits;
}

// 32-bit products only, which cost the same on the 32-bit build. A product's
// high bits depend on every bit of the coordinate, but its low bits on the
// low bits only; folding the sum's high half down and multiplying once more
// lets the exponent and high mantissa bits, where coordinates of a model
// mostly differ, reach every bit of the bucket.
std::uint32_t bucketOf(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    std::uint32_t hash = x * 0x9E3779B1u + y * 0x85EBCA77u + z * 0xC2B2AE3Du;
    hash ^= hash >> 15;
    hash *= 0x27D4EB2Fu;
    return hash >> (32 - kIndexBits);
}

bool holds(const Corner &held, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return std::bit_cast<std::uint32_t>(held.x) == x && std::bit_cast<std::uint32_t>(held.y) == y &&
           std::bit_cast<std::uint32_t>(held.z) == z;
}

// The vertex number of `corner`, 0 when it is new and the table is full.
inline std::int32_t weldPosition(const Corner &corner) {
    const std::uint32_t x = canonical(corner.x), y = canonical(corner.y), z = canonical(corner.z);
    std::uint32_t bucket = bucketOf(x, y, z);
    for (;;) {
        // Word-sized, so that the slot's address is one scaled offset.
        const std::size_t entry = weldIndex[bucket];
        if (entry == kEmptyBucket) break;
        if (holds(weldedVertexTable[entry - 1], x, y, z)) return static_cast<std::int32_t>(entry);
        bucket = (bucket + 1) & (kIndexSize - 1);
    }
    if (weldedCount == kMaxWeldedPositions) return 0;
    const std::int32_t slot = weldedCount++;
    weldedVertexTable[slot] = {std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z)};
    weldIndex[bucket] = static_cast<std::uint16_t>(slot + 1);
    bucketOfSlot[slot] = static_cast<std::uint16_t>(bucket);
    return slot + 1;
}

}  // namespace

void emptyWeldedTable() {
    for (std::int32_t slot = 0; slot < weldedCount; ++slot) weldIndex[bucketOfSlot[slot]] = kEmptyBucket;
    weldedCount = 0;
}

bool weldCorners(const Corner *corners, std::int32_t count, std::int32_t *numbers) {
    bool everyCornerNumbered = true;
    for (std::int32_t i = 0; i < count; ++i) {
        numbers[i] = weldPosition(corners[i]);
        everyCornerNumbered &= numbers[i] != 0;
    }
    return everyCornerNumbered;
}

}  // namespace quarnel::geometry
