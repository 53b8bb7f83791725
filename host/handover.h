// What the tool hands the module of a layer plan: for each layer the module
// has, the triangles it collects, placed and copied; everything the module
// would leave out is counted, never copied. The copy is bounded by the
// module's capacities whatever the model, so a scene that places one large
// mesh many times costs no more than the module can take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/capacity_check.h"
#include "host/layer_plan.h"

namespace quarnel::host {

struct HandedLayer {
    std::vector<float> vertices;          // x, y, z per corner, placed; one vertex per corner
    std::vector<std::int32_t> triangles;  // three indices into vertices per triangle
    std::vector<std::size_t> patchEnds;   // where each patch ends, in triangles
    std::size_t planned = 0;              // triangles the plan puts in the layer
    std::size_t nonFinite = 0;            // left out: a coordinate that is not a finite number
    std::size_t overLayer = 0;            // left out: the layer was full

    std::size_t triangleCount() const { return triangles.size() / 3; }
};

struct Handover {
    std::vector<HandedLayer> layers;   // layer numbers 0, 1, 2 ... up to the module's last
    std::size_t plannedLayers = 0;     // layers in the plan, handed or not
    std::size_t outsideTriangles = 0;  // in the plan's layers past the module's last
};

// The module collects a layer's triangles in order until it holds
// capacities.layerTriangles of them; one with a coordinate that is not
// finite takes no room.
Handover handOver(const LayerPlan &plan, const Capacities &capacities);

}  // namespace quarnel::host
