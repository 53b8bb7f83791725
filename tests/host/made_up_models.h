// Small scenes made up in code, for tests that need no importer.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "host/layer_plan.h"
#include "host/scene.h"

namespace quarnel::host::testing {

using Corner = std::array<float, 3>;
using TriangleCorners = std::array<Corner, 3>;

// A mesh with three vertices of its own per triangle.
inline Mesh meshOf(const std::vector<TriangleCorners> &triangles) {
    auto geometry = std::make_shared<MeshGeometry>();
    for (const TriangleCorners &triangle : triangles) {
        for (const Corner &corner : triangle) {
            geometry->triangles.push_back(static_cast<std::int32_t>(geometry->vertices.size() / 3));
            geometry->vertices.insert(geometry->vertices.end(), corner.begin(), corner.end());
        }
    }
    Mesh mesh;
    mesh.geometry = std::move(geometry);
    return mesh;
}

// One whole mesh per layer, the meshes kept in `scene`.
inline LayerPlan planOf(Scene &scene, const std::vector<std::vector<TriangleCorners>> &layers) {
    scene.meshes.clear();
    for (const auto &triangles : layers) scene.meshes.push_back(meshOf(triangles));
    LayerPlan plan;
    for (const Mesh &mesh : scene.meshes) {
        PlannedLayer &layer = plan.layers.emplace_back();
        if (mesh.triangleCount() > 0) layer.patches.push_back({&mesh, 0, mesh.triangleCount()});
        layer.triangleCount = mesh.triangleCount();
    }
    return plan;
}

}  // namespace quarnel::host::testing
