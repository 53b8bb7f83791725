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
// A 64-bit build checks x and y together in one 64-bit word, whose halves
// cannot carry into each other; a 32-bit build, where such a word takes a
// pair of registers, checks each coordinate in a word of its own.
#if UINTPTR_MAX > 0xFFFFFFFFu
using Marks = std::uint64_t;
constexpr Marks kNonFiniteMarks = 0x8000000080000000u;

Marks copyCorner(const float *vertex, Corner *stored) {
    std::uint64_t xy;
    std::uint32_t z;
    std::memcpy(&xy, vertex, sizeof xy);
    std::memcpy(&z, vertex + 2, sizeof z);
    std::memcpy(stored, &xy, sizeof xy);
    std::memcpy(&stored->z, &z, sizeof z);
    return ((xy & 0x7F8000007F800000u) + 0x0080000000800000u) | ((z & 0x7F800000u) + 0x00800000u);
}
#else
using Marks = std::uint32_t;
constexpr Marks kNonFiniteMarks = 0x80000000u;

Marks copyCorner(const float *vertex, Corner *stored) {
    std::uint32_t x, y, z;
    std::memcpy(&x, vertex, sizeof x);
    std::memcpy(&y, vertex + 1, sizeof y);
    std::memcpy(&z, vertex + 2, sizeof z);
    std::memcpy(&stored->x, &x, sizeof x);
    std::memcpy(&stored->y, &y, sizeof y);
    std::memcpy(&stored->z, &z, sizeof z);
    return ((x & 0x7F800000u) + 0x00800000u) | ((y & 0x7F800000u) + 0x00800000u) |
           ((z & 0x7F800000u) + 0x00800000u);
}
#endif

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
    static_assert(kMaxLayerCorners % 3 == 0, "the list holds whole triangles");
    Corner *const first = cornerList + cornerCount;
    Corner *stored = first;
    const std::int32_t *corners = triangles;
    std::int32_t remaining = triangleCount;
    // Whole triangles only, as many as the list has room for; the rest of
    // the patch finds the list full too. The room is counted once per run of
    // triangles, not once per triangle, so that the loop keeps few values in
    // registers; a triangle left out does not use room, so another run
    // follows where one was left out near the end of the list.
    for (;;) {
        const auto room = static_cast<std::int32_t>(cornerList + kMaxLayerCorners - stored) / 3;
        const std::int32_t taken = remaining < room ? remaining : room;
        if (taken == 0) break;
        const std::int32_t *const end = corners + 3 * static_cast<std::ptrdiff_t>(taken);
        for (; corners != end; corners += 3) {
            const Marks marks =
                copyCorner(vertices + 3 * static_cast<std::ptrdiff_t>(corners[0]), stored) |
                copyCorner(vertices + 3 * static_cast<std::ptrdiff_t>(corners[1]), stored + 1) |
                copyCorner(vertices + 3 * static_cast<std::ptrdiff_t>(corners[2]), stored + 2);
            // A reader drops a vertex line it cannot parse and shifts every
            // later vertex number, so nothing non-finite may reach the file:
            // such a triangle is stored and then overwritten by the next.
            if ((marks & kNonFiniteMarks) == 0) stored += 3;
        }
        remaining -= taken;
    }
    const auto collected = static_cast<std::int32_t>(stored - first);
    // Some triangle was left out: non-finite, or beyond the list's room.
    if (collected != 3 * static_cast<std::int64_t>(triangleCount)) incomplete = true;
    cornerCount += collected;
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
