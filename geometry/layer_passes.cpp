#include "geometry/layer_passes.h"

#include <cstddef>
#include <cstring>

#include "geometry/stores.h"
#include "geometry/vertex_text.h"
#include "geometry/weld.h"
#include "geometry/weld_and_emit.h"
#include "rwx/export_frame.h"

namespace quarnel::geometry {
namespace {

enum : std::int32_t { kFirstPass = 0, kSecondPass = 1, kThirdPass = 2 };

std::int32_t layerPass = kFirstPass;
std::int32_t lastLayerBegun = 0;
// A layer numbered outside 0 to 7 is left out of the file entirely.
bool layerLeftOut = false;
bool incomplete = false;

// Copies the corner at `vertex` to `stored` and returns its non-finite
// marks: a float is infinite or NaN when its exponent bits are all ones, and
// adding one to the exponent field then carries into the word's sign bit.
// x and y are checked together in one 64-bit word, whose halves cannot carry
// into each other.
std::uint64_t copyCorner(const float *vertex, Corner *stored) {
    std::uint64_t xy;
    std::uint32_t z;
    std::memcpy(&xy, vertex, sizeof xy);
    std::memcpy(&z, vertex + 2, sizeof z);
    std::memcpy(stored, &xy, sizeof xy);
    std::memcpy(&stored->z, &z, sizeof z);
    return ((xy & 0x7F8000007F800000u) + 0x0080000000800000u) | ((z & 0x7F800000u) + 0x00800000u);
}

constexpr std::uint64_t kNonFiniteMarks = 0x8000000080000000u;

}  // namespace

void beginExportGeometry() {
    emptyWeldedTable();
    cornerCount = 0;
    resetVertexText();
    incomplete = false;
}

void beginLayer(std::int32_t layer) {
    layerLeftOut = static_cast<std::uint32_t>(layer) >= kLayerCount;
    if (!layerLeftOut) {
        rwx::writePrototypeOpening(layer);
        lastLayerBegun = layer;
    }
    layerPass = kFirstPass;
    cornerCount = 0;
}

bool collectsPatches() { return layerPass == kFirstPass; }

void collectTriangles(std::int32_t triangleCount, const float *vertices, const std::int32_t *triangles) {
    if (triangleCount <= 0) return;
    if (layerLeftOut) {
        incomplete = true;
        return;
    }
    static_assert(sizeof(Corner) == 3 * sizeof(float), "a corner is the host's three floats");
    std::int32_t count = cornerCount;
    std::int32_t t = 0;
    // Whole triangles only; the rest of the patch finds the list full too.
    for (; t < triangleCount && count <= kMaxLayerCorners - 3; ++t) {
        const std::int32_t *corners = triangles + 3 * static_cast<std::ptrdiff_t>(t);
        Corner *stored = cornerList + count;
        const std::uint64_t marks =
            copyCorner(vertices + 3 * static_cast<std::ptrdiff_t>(corners[0]), stored) |
            copyCorner(vertices + 3 * static_cast<std::ptrdiff_t>(corners[1]), stored + 1) |
            copyCorner(vertices + 3 * static_cast<std::ptrdiff_t>(corners[2]), stored + 2);
        // A reader drops a vertex line it cannot parse and shifts every later
        // vertex number, so nothing non-finite may reach the file: such a
        // triangle is stored and then not counted.
        if ((marks & kNonFiniteMarks) == 0)
            count += 3;
        else
            incomplete = true;
    }
    cornerCount = count;
    if (t < triangleCount) incomplete = true;
}

PassEnd endLayer() {
    switch (layerPass) {
    case kFirstPass:
        if (!layerLeftOut && !weldAndEmitLayer()) incomplete = true;
        layerPass = kSecondPass;
        return PassEnd::kAnotherPass;
    case kSecondPass:
        layerPass = kThirdPass;
        return PassEnd::kAnotherPass;
    default:
        if (!layerLeftOut) rwx::writePrototypeClosing();
        return PassEnd::kLayerFinished;
    }
}

std::int32_t lastLayer() { return lastLayerBegun; }

bool exportIncomplete() { return incomplete; }

}  // namespace quarnel::geometry
