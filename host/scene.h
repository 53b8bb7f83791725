// A model as the export tool holds it once imported: triangle meshes placed
// in the scene, grouped by the scene's top-level groups. A mesh that the
// scene places several times is held once and placed on demand, so that a
// small file that instances one large mesh many times takes no more memory
// than the mesh itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::host {

// The vertices and triangles of one source mesh, as the file gives them.
struct MeshGeometry {
    std::vector<float> vertices;          // x, y, z per vertex
    std::vector<std::int32_t> triangles;  // three vertex indices per triangle
};

// Row-major 3 x 4: the top three rows of a 4 x 4 matrix whose last row is
// 0 0 0 1.
using Placement = std::array<float, 12>;

// One placement of a mesh in the scene.
struct Mesh {
    std::shared_ptr<const MeshGeometry> geometry;
    std::optional<Placement> placement;  // none: the vertices stand as they are
    std::size_t group = 0;               // index into Scene::groups

    std::size_t triangleCount() const { return geometry->triangles.size() / 3; }
    // The placed position of corner k (0 to 2) of a triangle. The arithmetic
    // is the importer's own (float, in this order), so positions come out
    // exactly as the importer would have placed them.
    std::array<float, 3> corner(std::size_t triangle, int k) const {
        const float *v =
            &geometry->vertices[3 * static_cast<std::size_t>(
                                        geometry->triangles[3 * triangle + static_cast<std::size_t>(k)])];
        if (!placement) return {v[0], v[1], v[2]};
        const Placement &m = *placement;
        return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2] + m[3],
                m[4] * v[0] + m[5] * v[1] + m[6] * v[2] + m[7],
                m[8] * v[0] + m[9] * v[1] + m[10] * v[2] + m[11]};
    }
};

struct Scene {
    std::string format;                 // the importer's name for the file format
    std::vector<std::string> groups;    // names of the top-level groups that hold triangles
    std::vector<Mesh> meshes;           // in scene order, each with at least one triangle
    std::size_t skippedPrimitives = 0;  // points and lines, which have no surface to export

    std::size_t triangleCount() const {
        std::size_t count = 0;
        for (const Mesh &mesh : meshes) count += mesh.triangleCount();
        return count;
    }
};

}  // namespace quarnel::host
