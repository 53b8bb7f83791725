// What the module will make of a layer plan: which triangles it writes and
// which it leaves out, worked out before the export from the module's
// published capacities and rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/layer_plan.h"

namespace quarnel::host {

struct Capacities {
    std::size_t layerTriangles;
    std::size_t exportPositions;
    std::size_t layerCount;
};

// The capacities the module's public header gives.
Capacities moduleCapacities();

struct LayerOutcome {
    std::size_t triangles = 0;      // handed to the module
    std::size_t written = 0;        // reach the file, in both windings
    std::size_t degenerate = 0;     // two corners at one position: never written
    std::size_t nonFinite = 0;      // a coordinate that is not a finite number
    std::size_t overLayer = 0;      // beyond the layer's capacity
    std::size_t overPositions = 0;  // a corner at a new position after the table was full
    std::size_t outsideLayers = 0;  // in a layer numbered past the module's last
};

struct ExportOutcome {
    std::vector<LayerOutcome> layers;
    // Distinct positions among the corners the module collects, counted even
    // beyond the module's capacity.
    std::size_t distinctPositions = 0;
    std::size_t positionCapacity = 0;

    std::size_t total(std::size_t LayerOutcome::*field) const;
    // Triangles that the module leaves out for lack of room or bad numbers;
    // degenerate triangles are not among them, as they have no surface.
    std::size_t dropped() const;
    // Plain sentences on what the module would drop, one per fault.
    std::vector<std::string> warnings() const;
};

ExportOutcome predictExport(const LayerPlan &plan, const Capacities &capacities);

}  // namespace quarnel::host
