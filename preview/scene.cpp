/*
 * Turns a parsed model into the flat corner data the renderer draws and the figures the view is
 * fitted from. For each instanced layer, buildScene takes the last prototype on that layer and
 * counts its triangles and distinct positions. It centres the model on its bounding box and writes
 * three corners per triangle, each carrying the face's normal, recording every layer's range of
 * corners. Each corner is also projected onto the fixed camera axes from viewAxes, giving the
 * extent in view and the total area on screen. viewAxes computes those axes once, on its first
 * call.
 */
#include "preview/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "preview/preview.h"

namespace quarnel::preview {
namespace {

Vector subtract(const Vector &a, const Vector &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vector cross(const Vector &a, const Vector &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vector &a, const Vector &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero.
Vector normalized(const Vector &v) {
    // !(length > 0) also catches NaN. A length that overflows to infinity also gives the zero
    // vector.
    const double length = std::sqrt(dot(v, v));
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The block an instance line names: a later block of the same name replaces
// an earlier one, as a viewer's table of prototypes by name would.
const reader::Prototype *instancedBlock(const reader::Model &model, int layer) {
    // Searching from the end finds the last prototype on the layer.
    const auto found = std::find_if(model.prototypes.rbegin(), model.prototypes.rend(),
                                    [layer](const reader::Prototype &p) { return p.layer == layer; });
    return found == model.prototypes.rend() ? nullptr : &*found;
}

// Starts inverted, with low at +infinity and high at -infinity, so the first add sets both. It
// stays inverted when nothing is added.
struct Bounds {
    Vector low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity()};
    Vector high{-low[0], -low[1], -low[2]};

    void add(const Vector &v) {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v[k]);
            high[k] = std::max(high[k], v[k]);
        }
    }
};

}  // namespace

const ViewAxes &viewAxes() {
    // A static local is initialised once, and C++ makes that first call thread-safe.
    static const ViewAxes axes = [] {
        const Vector towardsEye = normalized({kTowardsEye[0], kTowardsEye[1], kTowardsEye[2]});
        // up × towardsEye is horizontal: for (0.612, 0.5, 0.612) it is (0.612, 0, -0.612),
        // normalised to about (0.707, 0, -0.707). towardsEye × right then gives an up at right
        // angles to both.
        const Vector right = normalized(cross({0, 1, 0}, towardsEye));
        return ViewAxes{right, cross(towardsEye, right), towardsEye};
    }();
    return axes;
}

Scene buildScene(const reader::Model &model) {
    Scene scene;
    std::vector<const reader::Prototype *> blocks;
    std::vector<int> layers;
    for (const int layer : model.instancedLayers) {
        const reader::Prototype *block = instancedBlock(model, layer);
        if (block == nullptr) continue;
        // Counted before the emptiness test, so a layer with no triangles still adds to
        // layerCount.
        ++scene.layerCount;
        if (block->triangles.empty()) continue;
        blocks.push_back(block);
        layers.push_back(layer);
    }

    Bounds bounds;
    std::unordered_set<std::string> positions;
    for (const reader::Prototype *block : blocks) {
        for (const reader::Triangle &triangle : block->triangles) {
            for (const std::int32_t number : triangle) {
                // Vertex numbers count from 1, so number 1 is vertices[0].
                const reader::Vertex &vertex = block->vertices[static_cast<std::size_t>(number - 1)];
                bounds.add(vertex.value);
                // Positions are told apart by their source text, so "1" and "1.0" count as two.
                positions.insert(vertex.text[0] + ' ' + vertex.text[1] + ' ' + vertex.text[2]);
            }
        }
        scene.triangles += block->triangles.size();
    }
    scene.positions = positions.size();
    // With nothing to draw, centre and the view extent stay zero and corners stays empty.
    if (blocks.empty()) return scene;

    // Halving before adding keeps the sum of two huge values from overflowing: low 2 and high 6
    // give 3.
    for (int k = 0; k < 3; ++k) scene.centre[k] = bounds.low[k] / 2 + bounds.high[k] / 2;
    const ViewAxes &axes = viewAxes();
    Bounds view;
    scene.corners.reserve(scene.triangles * 3 * kFloatsPerCorner);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // Corner index where this layer's range begins.
        const std::size_t first = scene.corners.size() / kFloatsPerCorner;
        for (const reader::Triangle &triangle : blocks[b]->triangles) {
            std::array<Vector, 3> corner;
            for (int k = 0; k < 3; ++k)
                corner[k] = subtract(blocks[b]->vertices[static_cast<std::size_t>(triangle[k] - 1)].value,
                                     scene.centre);
            // A sliver with no area has no direction of its own; face it to
            // the eye so that it is lit like the surfaces around it.
            Vector normal = normalized(cross(subtract(corner[1], corner[0]), subtract(corner[2], corner[0])));
            if (normal == Vector{0, 0, 0}) normal = axes.towardsEye;
            std::array<Vector, 3> seen;
            for (std::size_t k = 0; k < 3; ++k) {
                for (const double v : corner[k]) scene.corners.push_back(static_cast<float>(v));
                for (const double v : normal) scene.corners.push_back(static_cast<float>(v));
                // The corner in camera coordinates: across, up, and depth towards the eye.
                seen[k] = {dot(corner[k], axes.right), dot(corner[k], axes.up),
                           dot(corner[k], axes.towardsEye)};
                view.add(seen[k]);
            }
            // The z of the cross product of the projected edges is twice the signed area on
            // screen, and abs counts both windings. For (0,0), (2,0), (0,3) it adds 6 / 2 = 3.
            scene.viewArea += std::abs(cross(subtract(seen[1], seen[0]), subtract(seen[2], seen[0]))[2]) / 2;
        }
        // cornerCount is three for each triangle of the block.
        scene.layers.push_back({layers[b], first, scene.corners.size() / kFloatsPerCorner - first});
    }
    scene.viewMin = view.low;
    scene.viewMax = view.high;
    return scene;
}

}  // namespace quarnel::preview
