// Kept apart so that only this file of the batch depends on Assimp.
#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>

#include "host/batch/inputs.h"

namespace quarnel::host::batch {

bool assimpReadsExtension(const std::filesystem::path &name) {
    std::string extension = name.extension().string();
    if (extension.size() < 2) return false;
    // Assimp's lists are in lower case: MODEL.OBJ is read as well.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const Assimp::Importer importer;
    return importer.IsExtensionSupported(extension.c_str());
}

}  // namespace quarnel::host::batch
