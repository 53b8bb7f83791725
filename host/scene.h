// A model as the export tool holds it once imported: triangle meshes with
// their vertices already placed in the scene, grouped by the scene's
// top-level groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::host {

struct Mesh {
    std::vector<float> vertices;          // x, y, z per vertex
    std::vector<std::int32_t> triangles;  // three vertex indices per triangle
    std::size_t group = 0;                // index into Scene::groups

    std::size_t triangleCount() const { return triangles.size() / 3; }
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
