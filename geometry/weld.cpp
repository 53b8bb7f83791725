#include "geometry/weld.h"

#include <algorithm>
#include <bit>
#include <iterator>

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

// Equal doubles convert to equal floats, and adding +0.0f turns -0.0f into
// +0.0f, so equal positions (plus and minus zero alike) hash equal.
std::uint32_t coordinateBits(double coordinate) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(coordinate) + 0.0f);
}

std::uint32_t bucketOf(const Position &position) {
    std::uint32_t hash = coordinateBits(position.x) * 0x9E3779B1u;
    hash ^= coordinateBits(position.y) * 0x85EBCA77u;
    hash ^= coordinateBits(position.z) * 0xC2B2AE3Du;
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    return hash >> (32 - kIndexBits);
}

bool equal(const Position &a, const Position &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The bucket that holds the slot of `position`, or the empty bucket where it
// would go.
std::uint32_t probe(const Position &position) {
    std::uint32_t bucket = bucketOf(position);
    while (weldIndex[bucket] != kEmptyBucket && !equal(weldedVertexTable[weldIndex[bucket] - 1], position))
        bucket = (bucket + 1) & (kIndexSize - 1);
    return bucket;
}

}  // namespace

void resetWeldIndex() { std::fill(std::begin(weldIndex), std::end(weldIndex), kEmptyBucket); }

std::int32_t FindWeldedVertex(const Position &position) { return weldIndex[probe(position)] - 1; }

std::int32_t weldPosition(const Position &position) {
    const std::uint32_t bucket = probe(position);
    if (weldIndex[bucket] != kEmptyBucket) return weldIndex[bucket] - 1;
    if (weldedCount == kMaxWeldedPositions) return kNotFound;
    const std::int32_t slot = weldedCount++;
    weldedVertexTable[slot] = position;
    weldIndex[bucket] = static_cast<std::uint16_t>(slot + 1);
    return slot;
}

}  // namespace quarnel::geometry
