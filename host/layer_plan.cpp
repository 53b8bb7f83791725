/*
 * Turns a scene's meshes into a plan of layers, each a list of patches that point into the scene's
 * meshes. planLayers picks the dealing by mode. pack packs in scene order, first keeping meshes
 * whole and then, if that needs too many layers, splitting wherever a layer fills. groups gives
 * each group one layer, and single puts every mesh in layer 0. In groups and single mode no layer
 * is held to the capacity.
 */
#include "host/layer_plan.h"

#include <algorithm>

namespace quarnel::host {
namespace {

// The patch keeps a pointer to the mesh, so the scene must outlive the plan. The layer's total is
// kept in step with its patches here.
void addPatch(PlannedLayer &layer, const Mesh &mesh, std::size_t first, std::size_t count) {
    layer.patches.push_back({&mesh, first, count});
    layer.triangleCount += count;
}

// Deals the meshes out to layers in scene order. With keepMeshesWhole, a mesh
// that fits in one layer starts a new layer rather than being split across
// two; without it every layer is filled to the brim, which needs the fewest
// layers. A mesh larger than a layer is split either way.
std::vector<PlannedLayer> pack(const Scene &scene, std::size_t capacity, bool keepMeshesWhole) {
    std::vector<PlannedLayer> layers;
    for (const Mesh &mesh : scene.meshes) {
        std::size_t first = 0;
        const std::size_t total = mesh.triangleCount();
        // A mesh with no triangles adds no patch and starts no layer.
        while (first < total) {
            const std::size_t left = total - first;
            // Example with capacity 10 and a layer holding 7. A next mesh of 5 triangles starts a
            // new layer when keeping meshes whole, because 7 + 5 > 10. Without that, 3 fill this
            // layer and 2 go to the next. A mesh of 25 is larger than a layer, so it fills the 3
            // left here, then 10, 10 and 2.
            const bool startNew =
                layers.empty() || layers.back().triangleCount == capacity ||
                (keepMeshesWhole && left <= capacity && layers.back().triangleCount + left > capacity);
            if (startNew) layers.emplace_back();
            // Either the layer is new or it still has room, so the count is the rest of the mesh
            // or the room left, whichever is smaller.
            const std::size_t count = std::min(left, capacity - layers.back().triangleCount);
            addPatch(layers.back(), mesh, first, count);
            first += count;
        }
    }
    return layers;
}

}  // namespace

// Only these exact names are accepted; any other spelling, including another case, gives nothing.
std::optional<LayerMode> parseLayerMode(const std::string &name) {
    if (name == "pack") return LayerMode::pack;
    if (name == "groups") return LayerMode::groups;
    if (name == "single") return LayerMode::single;
    return std::nullopt;
}

const char *layerModeName(LayerMode mode) {
    switch (mode) {
    case LayerMode::pack:
        return "pack";
    case LayerMode::groups:
        return "groups";
    // pack and groups are named here; every other value is named single.
    default:
        return "single";
    }
}

std::optional<LayerPlan> planLayers(const Scene &scene, LayerMode mode, std::size_t layerTriangles,
                                    std::size_t layerCount, std::string *error) {
    LayerPlan plan;
    plan.mode = mode;
    switch (mode) {
    case LayerMode::pack:
        plan.layers = pack(scene, layerTriangles, true);
        // The split plan is kept even when it still has more layers than layerCount. handOver then
        // counts the triangles in the extra layers as outside.
        if (plan.layers.size() > layerCount) plan.layers = pack(scene, layerTriangles, false);
        break;
    case LayerMode::groups:
        if (scene.groups.size() > layerCount) {
            *error = "the model has " + std::to_string(scene.groups.size()) +
                     " groups, but the module takes " + std::to_string(layerCount) +
                     " layers at most; use --layers pack to fill layers in scene order, or --layers single "
                     "to put everything in one layer";
            return std::nullopt;
        }
        // Each mesh's group is used as a layer number, so it must be below the number of groups. A
        // group with no meshes gives an empty layer.
        plan.layers.resize(scene.groups.size());
        for (const Mesh &mesh : scene.meshes)
            addPatch(plan.layers[mesh.group], mesh, 0, mesh.triangleCount());
        break;
    case LayerMode::single:
        // There is always exactly one layer here, even for a scene with no meshes.
        plan.layers.resize(1);
        for (const Mesh &mesh : scene.meshes) addPatch(plan.layers[0], mesh, 0, mesh.triangleCount());
        break;
    }
    return plan;
}

}  // namespace quarnel::host
