// Reads a model file of any format that Assimp knows (OBJ, STL, PLY, glTF,
// FBX, 3DS and many more) into triangle meshes placed in the scene.
#pragma once

#include <optional>
#include <string>

#include "host/scene.h"

namespace quarnel::host {

// Why the file at `path` cannot be imported before any byte of it is read
// (missing, a folder, a device or a pipe, no permission), or nothing.
std::optional<std::string> unreadableReason(const std::string &path);

// Returns nothing, with a sentence saying why in *error, when the file is
// missing or unreadable, its format is unknown or it is malformed.
std::optional<Scene> importScene(const std::string &path, std::string *error);

}  // namespace quarnel::host
