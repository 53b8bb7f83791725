/*
 * Imports a model file with Assimp into a Scene. It first checks that the path is a readable
 * regular file, reads with validation only, then triangulates. SceneBuilder walks the nodes,
 * making one group of the root's own meshes and one per root child. It builds each source mesh's
 * triangles once, shares them through shared_ptr between placements, and gives every placement its
 * node's accumulated transform. formatName names the format from the importer that claims the
 * extension.
 */
#include "host/scene_import.h"

#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quarnel::host {
namespace {

Placement placementOf(const aiMatrix4x4 &m) {
    // Rows a, b and c of Assimp's row-major matrix, in order, with the fourth row dropped.
    return {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4};
}

// Walks the node tree with a stack of its own, so that a deep hierarchy
// cannot exhaust the program's stack, and holds each source mesh once
// however often the nodes place it.
class SceneBuilder {
  public:
    // One cache slot per source mesh, indexed as aiScene::mMeshes.
    explicit SceneBuilder(const aiScene &source) : source_(source), geometries_(source.mNumMeshes) {}

    Scene build(std::string format) {
        scene_.format = std::move(format);
        // Meshes on the root itself form a group of their own, ahead of the
        // root's children.
        const aiNode &root = *source_.mRootNode;
        addGroup(root, root.mTransformation, false);
        for (unsigned i = 0; i < root.mNumChildren; ++i)
            addGroup(*root.mChildren[i], root.mTransformation * root.mChildren[i]->mTransformation, true);
        // The scene is moved out, so each builder builds once.
        return std::move(scene_);
    }

  private:
    struct Pending {
        const aiNode *node;
        aiMatrix4x4 transform;
    };

    void addGroup(const aiNode &node, const aiMatrix4x4 &transform, bool withChildren) {
        const std::size_t meshesBefore = scene_.meshes.size();
        // The group is pushed before its meshes, so groups.size() - 1 is the index that addMeshes
        // stores.
        scene_.groups.push_back(node.mName.length > 0 ? node.mName.C_Str() : "(unnamed)");
        if (withChildren)
            addTree(node, transform);
        else
            addMeshes(node, transform);
        // A group that yielded no triangles is removed again. Since no mesh refers to its index,
        // groups keeps only groups that hold triangles.
        if (scene_.meshes.size() == meshesBefore) scene_.groups.pop_back();
    }

    // Depth first, each node's meshes before its children's, children in
    // their order.
    void addTree(const aiNode &top, const aiMatrix4x4 &transform) {
        std::vector<Pending> pending{{&top, transform}};
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            addMeshes(*next.node, next.transform);
            // Children are pushed last first, so the first child is popped next. For children A, B
            // and C, the stack gets C, B, A, and A's subtree is finished before B.
            for (unsigned i = next.node->mNumChildren; i-- > 0;) {
                const aiNode *child = next.node->mChildren[i];
                pending.push_back({child, next.transform * child->mTransformation});
            }
        }
    }

    void addMeshes(const aiNode &node, const aiMatrix4x4 &transform) {
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const unsigned index = node.mMeshes[i];
            const Geometry &geometry = geometryOf(index);
            // Counted per placement: a mesh with two lines placed three times adds six.
            scene_.skippedPrimitives += geometry.skippedFaces;
            if (geometry.triangles)
                scene_.meshes.push_back(
                    {geometry.triangles, placementOf(transform), scene_.groups.size() - 1});
        }
    }

    struct Geometry {
        std::shared_ptr<const MeshGeometry> triangles;  // null: none
        std::size_t skippedFaces = 0;
        bool built = false;
    };

    const Geometry &geometryOf(unsigned index) {
        Geometry &geometry = geometries_[index];
        // The flag caches the meshes with no triangles too, so they are scanned only once.
        if (geometry.built) return geometry;
        geometry.built = true;
        const aiMesh &source = *source_.mMeshes[index];
        auto mesh = std::make_shared<MeshGeometry>();
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace &face = source.mFaces[f];
            // After triangulation, faces with other than three indices are points and lines.
            if (face.mNumIndices != 3) {
                ++geometry.skippedFaces;
                continue;
            }
            for (unsigned k = 0; k < 3; ++k)
                mesh->triangles.push_back(static_cast<std::int32_t>(face.mIndices[k]));
        }
        // With no triangles, the vertices are not copied and triangles stays null, so addMeshes
        // skips every placement.
        if (mesh->triangles.empty()) return geometry;
        // Widening to size_t before multiplying keeps a large vertex count from wrapping in
        // unsigned.
        mesh->vertices.reserve(3 * std::size_t{source.mNumVertices});
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D &vertex = source.mVertices[v];
            mesh->vertices.insert(mesh->vertices.end(), {vertex.x, vertex.y, vertex.z});
        }
        geometry.triangles = std::move(mesh);
        return geometry;
    }

    const aiScene &source_;
    std::vector<Geometry> geometries_;
    Scene scene_;
};

std::string formatName(const Assimp::Importer &importer, const std::string &path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    // The extension is passed with its dot. A negative index means no importer claims it.
    const int index = importer.GetImporterIndex(extension.c_str());
    if (index >= 0) {
        if (const aiImporterDesc *description = importer.GetImporterInfo(static_cast<std::size_t>(index))) {
            std::string name = description->mName;
            // The 9 characters are " Importer", so "X Importer" becomes "X".
            if (name.ends_with(" Importer")) name.resize(name.size() - 9);
            return name;
        }
    }
    // ".obj" gives "obj"; with no extension the format is just "model".
    return extension.empty() ? "model" : extension.substr(1);
}

}  // namespace

std::optional<std::string> unreadableReason(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a model file";
    // A device or a pipe never ends or cannot be read twice; the importer
    // needs a file it can measure and seek in.
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    // Opening once catches missing read permission before Assimp is involved.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    return std::nullopt;
}

std::optional<Scene> importScene(const std::string &path, std::string *error) {
    if (const std::optional<std::string> fault = unreadableReason(path)) {
        *error = "cannot read " + path + ": " + *fault;
        return std::nullopt;
    }

    Assimp::Importer importer;
    // Validating before any other step keeps a malformed file from reaching
    // post-processing, which asserts on broken data rather than failing.
    if (importer.ReadFile(path, aiProcess_ValidateDataStructure) == nullptr) {
        // Assimp's error text is matched by substring to give clearer messages for the two common
        // cases, and is passed on as it stands otherwise.
        const std::string reason = importer.GetErrorString();
        if (reason.find("No suitable reader") != std::string::npos)
            *error = "cannot read " + path + ": unsupported file format";
        else if (reason.find("contains no faces") != std::string::npos)
            *error =
                "cannot read " + path + ": it holds a mesh without faces (points only?), nothing to export";
        else
            *error = "cannot read " + path + ": " + reason;
        return std::nullopt;
    }
    // Triangulation runs only after validation succeeds, on the scene already read.
    const aiScene *scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
    // A scene without a root node is refused, as the builder starts from mRootNode.
    if (scene == nullptr || scene->mRootNode == nullptr) {
        *error = "cannot read " + path + ": " + importer.GetErrorString();
        return std::nullopt;
    }
    return SceneBuilder(*scene).build(formatName(importer, path));
}

}  // namespace quarnel::host
