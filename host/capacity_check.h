// What the module will make of a layer plan: which triangles it writes and
// which it leaves out, worked out before the export from the module's
// published capacities and rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/scene.h"

namespace quarnel::host {

struct Capacities {
    std::size_t layerTriangles;
    std::size_t exportPositions;
    std::size_t layerCount;
};

// The capacities the module's public header gives.
Capacities moduleCapacities();

struct Handover;

struct LayerOutcome {
    std::size_t triangles = 0;      // the plan puts in the layer
    std::size_t written = 0;        // reach the file, in both windings
    std::size_t degenerate = 0;     // two corners at one position: never written
    std::size_t nonFinite = 0;      // a coordinate that is not a finite number
    std::size_t overLayer = 0;      // beyond the layer's capacity
    std::size_t overPositions = 0;  // a corner at a new position after the table was full
};

struct ExportOutcome {
    std::vector<LayerOutcome> layers;  // the layers the module has, as far as the plan uses them
    std::size_t plannedLayers = 0;
    std::size_t layerCount = 0;        // the module's
    std::size_t outsideTriangles = 0;  // in planned layers past the module's last
    // Distinct positions among the corners the module collects, counted
    // even beyond the module's capacity.
    std::size_t takenPositions = 0;
    std::size_t positionCapacity = 0;

    std::size_t total(std::size_t LayerOutcome::*field) const;
    std::size_t triangles() const { return total(&LayerOutcome::triangles) + outsideTriangles; }
    // Triangles that the module leaves out for lack of room or bad numbers,
    // or that lie in layers the module does not have; degenerate triangles
    // are not among them, as they have no surface.
    std::size_t dropped() const;
    // The module itself reports an export incomplete when it meets more
    // positions than it holds, even if only degenerate triangles bring them.
    bool positionsOverflow() const { return takenPositions > positionCapacity; }
    // Plain sentences on what the module would drop, one per fault.
    std::vector<std::string> warnings() const;
};

ExportOutcome predictExport(const Handover &handover, const Capacities &capacities);

// Distinct corner positions of the whole model, every placement of every
// mesh, coordinates that are not finite aside. Counting stops at `most`
// positions or four times as many corners, so that a huge model costs bounded
// memory and time; `complete` says whether the count is the model's, else
// the model has at least `count`.
struct PositionCount {
    std::size_t count = 0;
    bool complete = true;
};
PositionCount countModelPositions(const Scene &scene, std::size_t most);

}  // namespace quarnel::host
