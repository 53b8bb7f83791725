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

// Plus and minus zero compare equal, so both hash as +0.0: minus zero is
// the one value whose bits other than the sign are all zero. Integer work,
// unlike adding +0.0, holds in every rounding mode a host may have set. The
// top bits of a product with an odd constant depend on every bit of the
// coordinate, and a float widened to a double keeps all its bits in the top
// 35.
std::uint64_t coordinateBits(double coordinate) {
    const auto bits = std::bit_cast<std::uint64_t>(coordinate);
    return (bits << 1) == 0 ? 0 : bits;
}

std::uint32_t bucketOf(const Position &position) {
    const std::uint64_t hash = (coordinateBits(position.x) * 0x9E3779B97F4A7C15u) ^
                               (coordinateBits(position.y) * 0xC2B2AE3D27D4EB4Fu) ^
                               (coordinateBits(position.z) * 0x165667B19E3779F9u);
    return static_cast<std::uint32_t>(hash >> (64 - kIndexBits));
}

bool equal(const Position &a, const Position &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The bucket that holds the slot of `position`, or the empty bucket where it
// would go. Inline: it is most of the weld's work, done once per corner.
inline std::uint32_t probe(const Position &position) {
    std::uint32_t bucket = bucketOf(position);
    while (weldIndex[bucket] != kEmptyBucket && !equal(weldedVertexTable[weldIndex[bucket] - 1], position))
        bucket = (bucket + 1) & (kIndexSize - 1);
    return bucket;
}

}  // namespace

void resetWeldIndex() { std::fill(std::begin(weldIndex), std::end(weldIndex), kEmptyBucket); }

std::int32_t FindWeldedVertex(const Position &position, std::uint32_t *bucket) {
    *bucket = probe(position);
    return weldIndex[*bucket] - 1;
}

std::int32_t weldPosition(const Position &position) {
    std::uint32_t bucket;
    const std::int32_t found = FindWeldedVertex(position, &bucket);
    if (found != kNotFound) return found;
    if (weldedCount == kMaxWeldedPositions) return kNotFound;
    const std::int32_t slot = weldedCount++;
    weldedVertexTable[slot] = position;
    weldIndex[bucket] = static_cast<std::uint16_t>(slot + 1);
    return slot;
}

}  // namespace quarnel::geometry
