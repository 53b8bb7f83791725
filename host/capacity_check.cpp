/*
 * Predicts, without calling the module, what exporting a handover will do. predictExport runs
 * every handed layer through predictLayer with one Welder shared by all layers, so positions are
 * numbered in first-met order across the whole export. Each triangle is counted as exactly one of
 * degenerate, over the position capacity, or written. The planned, non-finite and over-layer
 * counts are copied from the handover. ExportOutcome sums these per-layer counts and turns them
 * into warning sentences, while countModelPositions counts the distinct positions of the whole
 * model under a bound.
 */
#include "host/capacity_check.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "host/handover.h"
#include "host/position_key.h"
#include "quarnel.h"

namespace quarnel::host {
namespace {

// Numbers distinct positions, compared by positionKey, in the order they are first met. It keeps
// numbering past the capacity, so distinct() can show how far the table would overflow.
class Welder {
  public:
    explicit Welder(std::size_t capacity) : capacity_(capacity) {}

    // The position's place in first-met order; places from the capacity on
    // get no vertex in the module.
    std::size_t place(const float *vertex) {
        // try_emplace inserts only a new key, giving it the current size as its number, and a
        // repeated position gets back its old number. For example, corners at P, Q, P get 0, 1, 0.
        return numbers_.try_emplace(positionKey(vertex), numbers_.size()).first->second;
    }
    // With a capacity of 3, places 0 to 2 have a vertex and place 3 and up do not.
    bool hasVertex(std::size_t place) const { return place < capacity_; }
    std::size_t distinct() const { return numbers_.size(); }

  private:
    std::size_t capacity_;
    std::unordered_map<PositionKey, std::size_t, PositionKeyHash> numbers_;
};

// The welder must be the one used for the earlier layers, since places carry over from layer to
// layer just as the module's table does.
LayerOutcome predictLayer(const HandedLayer &layer, Welder &welder) {
    LayerOutcome outcome;
    outcome.triangles = layer.planned;
    outcome.nonFinite = layer.nonFinite;
    outcome.overLayer = layer.overLayer;
    for (std::size_t t = 0; t < layer.triangleCount(); ++t) {
        const float *corners[3];
        for (std::size_t k = 0; k < 3; ++k)
            corners[k] = &layer.vertices[3 * static_cast<std::size_t>(layer.triangles[3 * t + k])];
        // All three corners are placed before the triangle is classified. A triangle that later
        // counts as degenerate or over positions still takes places for its new positions, which
        // is how degenerate triangles alone can overflow the table.
        const std::size_t a = welder.place(corners[0]), b = welder.place(corners[1]),
                          c = welder.place(corners[2]);
        // This compares welded places, not indices: two different indices with the same
        // coordinates make the triangle degenerate. The degenerate test comes first, so such a
        // triangle is never counted over positions.
        if (a == b || b == c || a == c)
            ++outcome.degenerate;
        else if (!welder.hasVertex(a) || !welder.hasVertex(b) || !welder.hasVertex(c))
            ++outcome.overPositions;
        else
            ++outcome.written;
    }
    return outcome;
}

// For example, count(1, "triangle", "triangles") gives "1 triangle" and count(3, ...) gives "3
// triangles".
std::string count(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Capacities moduleCapacities() {
    return {QUARNEL_MAX_LAYER_TRIANGLES, QUARNEL_MAX_EXPORT_POSITIONS, QUARNEL_LAYER_COUNT};
}

ExportOutcome predictExport(const Handover &handover, const Capacities &capacities) {
    ExportOutcome outcome;
    outcome.plannedLayers = handover.plannedLayers;
    outcome.layerCount = capacities.layerCount;
    outcome.outsideTriangles = handover.outsideTriangles;
    outcome.positionCapacity = capacities.exportPositions;
    // One welder for the whole export, because the module's position table is per export, not per
    // layer.
    Welder welder(capacities.exportPositions);
    for (const HandedLayer &layer : handover.layers) outcome.layers.push_back(predictLayer(layer, welder));
    outcome.takenPositions = welder.distinct();
    return outcome;
}

// Sums one LayerOutcome field, chosen by a pointer to member, over the layers the module has.
std::size_t ExportOutcome::total(std::size_t LayerOutcome::*field) const {
    std::size_t sum = 0;
    for (const LayerOutcome &layer : layers) sum += layer.*field;
    return sum;
}

// Degenerate triangles are left out of this sum. Triangles in layers beyond the module's last are
// added from outsideTriangles.
std::size_t ExportOutcome::dropped() const {
    return total(&LayerOutcome::nonFinite) + total(&LayerOutcome::overLayer) +
           total(&LayerOutcome::overPositions) + outsideTriangles;
}

std::vector<std::string> ExportOutcome::warnings() const {
    std::vector<std::string> lines;
    for (std::size_t number = 0; number < layers.size(); ++number) {
        const LayerOutcome &layer = layers[number];
        if (layer.overLayer > 0)
            lines.push_back("layer " + std::to_string(number) + " holds " + std::to_string(layer.triangles) +
                            " triangles, more than the module takes in one layer: the last " +
                            count(layer.overLayer, "triangle", "triangles") + " would be left out");
    }
    if (plannedLayers > layerCount)
        lines.push_back("the model needs " + std::to_string(plannedLayers) +
                        " layers, but the module takes " + std::to_string(layerCount) + ": the " +
                        count(outsideTriangles, "triangle", "triangles") + " of layers " +
                        std::to_string(layerCount) + " and up would be left out");
    if (const std::size_t bad = total(&LayerOutcome::nonFinite); bad > 0)
        lines.push_back(count(bad, "triangle has", "triangles have") +
                        " a coordinate that is not a finite number and would be left out");
    // lost can be zero here when only degenerate triangles reached the places beyond the capacity,
    // so the second sentence covers that case.
    if (positionsOverflow()) {
        const std::string met = "the triangles the module takes meet " + std::to_string(takenPositions) +
                                " distinct positions, but the module holds " +
                                std::to_string(positionCapacity) + " in one export: ";
        const std::size_t lost = total(&LayerOutcome::overPositions);
        if (lost > 0)
            lines.push_back(met + count(lost, "triangle", "triangles") +
                            " at the positions beyond would be left out");
        else
            lines.push_back(met +
                            "only degenerate triangles reach the positions beyond, so no triangle is lost, "
                            "but the module reports the export incomplete");
    }
    return lines;
}

// The check follows each insertion, so reaching `most` positions ends the count as incomplete.
// With most = 2,000,000, at most 8,000,000 finite corners are looked at. Because of the short
// circuit, the corner counter only advances while the set is still below `most`.
PositionCount countModelPositions(const Scene &scene, std::size_t most) {
    // A mesh placed a million times over has few positions but many
    // corners: the corners looked at are bounded too.
    const std::size_t mostCorners = 4 * most;
    std::size_t corners = 0;
    std::unordered_set<PositionKey, PositionKeyHash> seen;
    for (const Mesh &mesh : scene.meshes) {
        for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const std::array<float, 3> corner = mesh.corner(t, k);
                // Non-finite corners are skipped entirely and do not count toward the corner
                // bound.
                if (!isFinitePosition(corner.data())) continue;
                seen.insert(positionKey(corner.data()));
                if (seen.size() >= most || ++corners >= mostCorners) return {seen.size(), false};
            }
        }
    }
    return {seen.size(), true};
}

}  // namespace quarnel::host
