/*
 * Copies a layer plan into flat arrays the module can take, within the module's number of layers
 * and triangles per layer. handOver walks the plan's layers in order. A layer within the module's
 * count goes through handOverLayer, which reads each patch's triangles corner by corner. Triangles
 * in later layers, triangles that would overfill a layer and triangles with a corner that is not
 * finite are only counted.
 */
#include "host/handover.h"

#include <array>
#include <cmath>

namespace quarnel::host {
namespace {

bool isFinite(const std::array<float, 3> &corner) {
    return std::isfinite(corner[0]) && std::isfinite(corner[1]) && std::isfinite(corner[2]);
}

HandedLayer handOverLayer(const PlannedLayer &planned, std::size_t capacity) {
    HandedLayer layer;
    layer.planned = planned.triangleCount;
    for (const PlannedPatch &patch : planned.patches) {
        const std::size_t end = patch.firstTriangle + patch.triangleCount;
        for (std::size_t t = patch.firstTriangle; t < end; ++t) {
            // Past a full layer the module takes nothing more: count the
            // rest without looking at it.
            if (layer.triangleCount() == capacity) {
                // Each triangle not yet looked at in this patch is counted at once. Every later
                // patch of the layer meets this test on its first triangle, so all of its
                // triangles are counted too. Example: capacity 4, a full layer, and a patch of
                // triangles 10 to 15: at t = 10, overLayer grows by 6.
                layer.overLayer += end - t;
                break;
            }
            const std::array<std::array<float, 3>, 3> corners = {
                patch.mesh->corner(t, 0), patch.mesh->corner(t, 1), patch.mesh->corner(t, 2)};
            // One bad corner drops the whole triangle before anything is copied, so it takes no
            // room and the capacity test above counts only copied triangles.
            if (!isFinite(corners[0]) || !isFinite(corners[1]) || !isFinite(corners[2])) {
                ++layer.nonFinite;
                continue;
            }
            for (const auto &corner : corners) {
                // The index is the vertex count before this corner's three floats go in. Corners
                // are never shared, so a layer's indices run 0, 1, 2, 3 ... in order.
                layer.triangles.push_back(static_cast<std::int32_t>(layer.vertices.size() / 3));
                layer.vertices.insert(layer.vertices.end(), corner.begin(), corner.end());
            }
        }
        // An end is recorded only when the patch added triangles. A patch that was wholly dropped
        // or over the layer leaves no entry, so patchEnds strictly increases.
        const std::size_t start = layer.patchEnds.empty() ? 0 : layer.patchEnds.back();
        if (layer.triangleCount() > start) layer.patchEnds.push_back(layer.triangleCount());
    }
    return layer;
}

}  // namespace

Handover handOver(const LayerPlan &plan, const Capacities &capacities) {
    Handover handover;
    handover.plannedLayers = plan.layers.size();
    for (std::size_t number = 0; number < plan.layers.size(); ++number) {
        // Layers past the module's last are never read. Only their planned totals are added.
        if (number < capacities.layerCount)
            handover.layers.push_back(handOverLayer(plan.layers[number], capacities.layerTriangles));
        else
            handover.outsideTriangles += plan.layers[number].triangleCount;
    }
    return handover;
}

}  // namespace quarnel::host
