// Kept apart so that only this file of the batch depends on Assimp.
#include <assimp/Importer.hpp>

#include "host/batch/inputs.h"

namespace quarnel::host::batch {

bool assimpReadsExtension(const std::filesystem::path &name) {
    const std::string extension = name.extension().string();
    if (extension.size() < 2) return false;
    // Assimp's lookup ignores case; one importer serves every call.
    static const Assimp::Importer importer;
    return importer.IsExtensionSupported(extension.c_str());
}

}  // namespace quarnel::host::batch
