/*
 * Loads the built module with dlopen and reaches its five export entry points through the
 * descriptor that MRDescribeMe fills in. It gives them the same ModuleApi shape as the reference
 * exporter's functions, so one scenario can drive either. It also reads and writes whole files as
 * raw bytes.
 */
#include "tests/support/loaded_module.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/reference_exporter.h"

namespace quarnel::testing {

std::string builtModulePath() { return QUARNEL_MODULE_PATH; }

LoadedModule::LoadedModule(const std::string &path) {
    // RTLD_NOW resolves every undefined symbol at load time, so a missing one fails here with
    // dlerror's reason rather than in the middle of an export.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
}

LoadedModule::~LoadedModule() { unload(); }

void LoadedModule::unload() {
    if (library_ != nullptr) dlclose(library_);
    // Clearing the handle makes a second unload, such as the destructor's after an explicit
    // unload, do nothing.
    library_ = nullptr;
}

void *LoadedModule::symbol(const char *name) const { return dlsym(library_, name); }

PluginDescriptor LoadedModule::describe() const {
    PluginDescriptor descriptor{};
    reinterpret_cast<void(QUARNEL_CALL *)(PluginDescriptor *)>(symbol("MRDescribeMe"))(&descriptor);
    return descriptor;
}

scenarios::ModuleApi LoadedModule::api() const {
    const PluginDescriptor d = describe();
    // The five pointers are given in the same order as referenceApi's, so the same scenario code
    // calls either implementation.
    return {d.beginExport, d.beginLayer, d.exportPatch, d.endLayer, d.endExport};
}

scenarios::ModuleApi referenceApi() {
    return {reference::beginExport, reference::beginLayer, reference::exportPatch, reference::endLayer,
            reference::endExport};
}

std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace quarnel::testing
