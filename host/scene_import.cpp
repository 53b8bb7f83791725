#include "host/scene_import.h"

#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>

namespace quarnel::host {
namespace {

class SceneBuilder {
  public:
    explicit SceneBuilder(const aiScene &source) : source_(source) {}

    Scene build(std::string format) {
        scene_.format = std::move(format);
        // Meshes on the root itself form a group of their own, ahead of the
        // root's children.
        addGroup(*source_.mRootNode, source_.mRootNode->mTransformation, false);
        for (unsigned i = 0; i < source_.mRootNode->mNumChildren; ++i) {
            const aiNode &child = *source_.mRootNode->mChildren[i];
            addGroup(child, source_.mRootNode->mTransformation * child.mTransformation, true);
        }
        return std::move(scene_);
    }

  private:
    void addGroup(const aiNode &node, const aiMatrix4x4 &transform, bool withChildren) {
        const std::size_t meshesBefore = scene_.meshes.size();
        scene_.groups.push_back(node.mName.length > 0 ? node.mName.C_Str() : "(unnamed)");
        if (withChildren)
            addNode(node, transform);
        else
            addMeshes(node, transform);
        if (scene_.meshes.size() == meshesBefore) scene_.groups.pop_back();
    }

    void addNode(const aiNode &node, const aiMatrix4x4 &transform) {
        addMeshes(node, transform);
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            addNode(*node.mChildren[i], transform * node.mChildren[i]->mTransformation);
    }

    void addMeshes(const aiNode &node, const aiMatrix4x4 &transform) {
        for (unsigned i = 0; i < node.mNumMeshes; ++i) addMesh(*source_.mMeshes[node.mMeshes[i]], transform);
    }

    void addMesh(const aiMesh &source, const aiMatrix4x4 &transform) {
        Mesh mesh;
        mesh.group = scene_.groups.size() - 1;
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace &face = source.mFaces[f];
            if (face.mNumIndices != 3) {
                ++scene_.skippedPrimitives;
                continue;
            }
            for (unsigned k = 0; k < 3; ++k)
                mesh.triangles.push_back(static_cast<std::int32_t>(face.mIndices[k]));
        }
        if (mesh.triangles.empty()) return;
        mesh.vertices.reserve(3 * std::size_t{source.mNumVertices});
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D placed = transform * source.mVertices[v];
            mesh.vertices.insert(mesh.vertices.end(), {placed.x, placed.y, placed.z});
        }
        scene_.meshes.push_back(std::move(mesh));
    }

    const aiScene &source_;
    Scene scene_;
};

std::string formatName(const Assimp::Importer &importer, const std::string &path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    const int index = importer.GetImporterIndex(extension.c_str());
    if (index >= 0) {
        if (const aiImporterDesc *description = importer.GetImporterInfo(static_cast<std::size_t>(index))) {
            std::string name = description->mName;
            if (name.ends_with(" Importer")) name.resize(name.size() - 9);
            return name;
        }
    }
    return extension.empty() ? "model" : extension.substr(1);
}

}  // namespace

std::optional<Scene> importScene(const std::string &path, std::string *error) {
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (!std::filesystem::exists(status)) {
        *error = "cannot read " + path + ": no such file";
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        *error = "cannot read " + path + ": it is a folder, not a model file";
        return std::nullopt;
    }
    if (!std::ifstream(path, std::ios::binary)) {
        *error = "cannot read " + path + ": permission denied or not a regular file";
        return std::nullopt;
    }

    Assimp::Importer importer;
    // Validating before any other step keeps a malformed file from reaching
    // post-processing, which asserts on broken data rather than failing.
    if (importer.ReadFile(path, aiProcess_ValidateDataStructure) == nullptr) {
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
    const aiScene *scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        *error = "cannot read " + path + ": " + importer.GetErrorString();
        return std::nullopt;
    }
    return SceneBuilder(*scene).build(formatName(importer, path));
}

}  // namespace quarnel::host
