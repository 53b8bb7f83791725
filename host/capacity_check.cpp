#include "host/capacity_check.h"

#include <unordered_map>

#include "host/position_key.h"
#include "quarnel.h"

namespace quarnel::host {
namespace {

class Welder {
  public:
    explicit Welder(std::size_t capacity) : capacity_(capacity) {}

    // The position's place in first-met order; places from the capacity on
    // get no vertex in the module.
    std::size_t place(const float *vertex) {
        return numbers_.try_emplace(positionKey(vertex), numbers_.size()).first->second;
    }
    bool hasVertex(std::size_t place) const { return place < capacity_; }
    std::size_t distinct() const { return numbers_.size(); }

  private:
    std::size_t capacity_;
    std::unordered_map<PositionKey, std::size_t, PositionKeyHash> numbers_;
};

void predictLayer(const PlannedLayer &layer, std::size_t capacity, Welder &welder, LayerOutcome &outcome) {
    std::size_t collected = 0;
    for (const PlannedPatch &patch : layer.patches) {
        for (std::size_t t = patch.firstTriangle; t < patch.firstTriangle + patch.triangleCount; ++t) {
            ++outcome.triangles;
            const float *corners[3];
            for (int k = 0; k < 3; ++k)
                corners[k] = &patch.mesh->vertices[3 * patch.mesh->triangles[3 * t + k]];
            // The module stops collecting at a full layer, whatever follows.
            if (collected == capacity) {
                ++outcome.overLayer;
                continue;
            }
            if (!isFinitePosition(corners[0]) || !isFinitePosition(corners[1]) ||
                !isFinitePosition(corners[2])) {
                ++outcome.nonFinite;
                continue;
            }
            ++collected;
            const std::size_t a = welder.place(corners[0]), b = welder.place(corners[1]),
                              c = welder.place(corners[2]);
            if (a == b || b == c || a == c)
                ++outcome.degenerate;
            else if (!welder.hasVertex(a) || !welder.hasVertex(b) || !welder.hasVertex(c))
                ++outcome.overPositions;
            else
                ++outcome.written;
        }
    }
}

std::string count(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Capacities moduleCapacities() {
    return {QUARNEL_MAX_LAYER_TRIANGLES, QUARNEL_MAX_EXPORT_POSITIONS, QUARNEL_LAYER_COUNT};
}

ExportOutcome predictExport(const LayerPlan &plan, const Capacities &capacities) {
    ExportOutcome outcome;
    outcome.positionCapacity = capacities.exportPositions;
    Welder welder(capacities.exportPositions);
    for (std::size_t number = 0; number < plan.layers.size(); ++number) {
        LayerOutcome &layer = outcome.layers.emplace_back();
        if (number < capacities.layerCount) {
            predictLayer(plan.layers[number], capacities.layerTriangles, welder, layer);
        } else {
            layer.triangles = layer.outsideLayers = plan.layers[number].triangleCount;
        }
    }
    outcome.distinctPositions = welder.distinct();
    return outcome;
}

std::size_t ExportOutcome::total(std::size_t LayerOutcome::*field) const {
    std::size_t sum = 0;
    for (const LayerOutcome &layer : layers) sum += layer.*field;
    return sum;
}

std::size_t ExportOutcome::dropped() const {
    return total(&LayerOutcome::nonFinite) + total(&LayerOutcome::overLayer) +
           total(&LayerOutcome::overPositions) + total(&LayerOutcome::outsideLayers);
}

std::vector<std::string> ExportOutcome::warnings() const {
    std::vector<std::string> lines;
    std::size_t outside = 0, firstOutside = 0;
    for (std::size_t number = 0; number < layers.size(); ++number) {
        const LayerOutcome &layer = layers[number];
        if (layer.overLayer > 0)
            lines.push_back("layer " + std::to_string(number) + " holds " + std::to_string(layer.triangles) +
                            " triangles, more than the module takes in one layer: the last " +
                            count(layer.overLayer, "triangle", "triangles") + " would be left out");
        if (layer.outsideLayers > 0 && outside++ == 0) firstOutside = number;
    }
    if (outside > 0)
        lines.push_back("the model needs " + std::to_string(layers.size()) +
                        " layers, but the module takes " + std::to_string(firstOutside) + ": the " +
                        count(total(&LayerOutcome::outsideLayers), "triangle", "triangles") + " of layers " +
                        std::to_string(firstOutside) + " and up would be left out");
    if (const std::size_t bad = total(&LayerOutcome::nonFinite); bad > 0)
        lines.push_back(count(bad, "triangle has", "triangles have") +
                        " a coordinate that is not a finite number and would be left out");
    if (distinctPositions > positionCapacity)
        lines.push_back(
            "the model has " + std::to_string(distinctPositions) +
            " distinct positions, but the module takes " + std::to_string(positionCapacity) +
            " in one export: " + count(total(&LayerOutcome::overPositions), "triangle", "triangles") +
            " at the positions beyond would be left out");
    return lines;
}

}  // namespace quarnel::host
