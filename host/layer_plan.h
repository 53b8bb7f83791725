// How the meshes of a scene are dealt out to the module's layers, and each
// layer's patches: a patch is a run of one mesh's triangles.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/scene.h"

namespace quarnel::host {

enum class LayerMode {
    // Meshes in scene order fill layers 0, 1, 2 ...; a new layer starts when
    // the next mesh would take the current one past the module's triangles
    // per layer, and a mesh larger than a layer is split. When keeping
    // meshes whole would need more layers than the module has, the meshes
    // are split wherever a layer is full instead.
    pack,
    // One layer per top-level group of the scene.
    groups,
    // Everything in layer 0.
    single,
};

std::optional<LayerMode> parseLayerMode(const std::string &name);
const char *layerModeName(LayerMode mode);

struct PlannedPatch {
    const Mesh *mesh;
    std::size_t firstTriangle;
    std::size_t triangleCount;
};

struct PlannedLayer {
    std::vector<PlannedPatch> patches;
    std::size_t triangleCount = 0;
};

struct LayerPlan {
    LayerMode mode = LayerMode::pack;
    std::vector<PlannedLayer> layers;  // layer numbers 0, 1, 2 ... in order
};

// Plans the layers of `scene`, which must outlive the plan. `layerTriangles`
// is the module's capacity of one layer, `layerCount` its number of layers.
// Fails, with the reason in *error, only in groups mode when the scene has
// more groups than the module has layers.
std::optional<LayerPlan> planLayers(const Scene &scene, LayerMode mode, std::size_t layerTriangles,
                                    std::size_t layerCount, std::string *error);

}  // namespace quarnel::host
