/*
 * Opens an export module with dlopen and asks its MRDescribeMe entry point to fill in a
 * descriptor. A module is accepted only when that descriptor names all five export entry points.
 * LoadedModule owns the library handle and closes it when destroyed; a move passes the handle on,
 * so it is closed once. defaultModulePath finds the module from where the running program lies.
 */
#include "host/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <utility>

namespace quarnel::host {
namespace {

using DescribeFunction = void(QUARNEL_CALL *)(PluginDescriptor *);

// strnlen stops at the field's size, so a text the module left without a terminating zero is cut
// at the end of its array.
std::string boundedText(const char *field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

std::optional<LoadedModule> LoadedModule::load(const std::string &path, std::string *error) {
    // A name without a slash would send dlopen searching the library path.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol now, so a module with a missing dependency fails here rather
    // than partway through an export. RTLD_LOCAL keeps its symbols from other libraries.
    void *library = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = "cannot load the module " + path + ": " + dlerror();
        return std::nullopt;
    }
    // The handle is wrapped before any check, so every failure return below closes the library
    // through the destructor.
    LoadedModule module(library);
    // Clears any message left by an earlier call; the lookup's result is then judged by null
    // alone.
    dlerror();
    const auto describe = reinterpret_cast<DescribeFunction>(dlsym(library, "MRDescribeMe"));
    if (describe == nullptr) {
        *error = "the module " + path + " is not an export module: it has no entry point MRDescribeMe";
        return std::nullopt;
    }
    // descriptor_ starts zeroed, so an entry point the module does not set stays null and is
    // caught below.
    describe(&module.descriptor_);
    const PluginDescriptor &d = module.descriptor_;
    const std::pair<bool, const char *> entries[] = {{d.beginExport != nullptr, "MRBeginExport"},
                                                     {d.beginLayer != nullptr, "MRBeginLayer"},
                                                     {d.exportPatch != nullptr, "MRExportPatch"},
                                                     {d.endLayer != nullptr, "MREndLayer"},
                                                     {d.endExport != nullptr, "MREndExport"}};
    // The entries are checked in the export's order, and only the first one missing is reported.
    for (const auto &[present, name] : entries) {
        if (!present) {
            *error = "the module " + path + " does not give the entry point " + name + " in its description";
            return std::nullopt;
        }
    }
    return module;
}

// The other object gives up its handle, so only this one calls dlclose. The descriptor's fields
// are copied.
LoadedModule::LoadedModule(LoadedModule &&other) noexcept
    : library_(std::exchange(other.library_, nullptr)), descriptor_(other.descriptor_) {}

LoadedModule::~LoadedModule() {
    if (library_ != nullptr) dlclose(library_);
}

std::string LoadedModule::description() const {
    return boundedText(descriptor_.description, sizeof descriptor_.description);
}

std::string LoadedModule::extension() const {
    return boundedText(descriptor_.extension, sizeof descriptor_.extension);
}

std::string defaultModulePath() {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    // Without /proc/self/exe the bare name is returned, and load turns it into ./quarnel.so in the
    // working directory.
    if (failed) return "quarnel.so";
    // A build folder holds the module beside the tool; an installed tool finds
    // it by the install's relative path, so the prefix may move.
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path beside = folder / "quarnel.so";
    if (std::filesystem::exists(beside, failed)) return beside.string();
    // lexically_normal folds the . and .. segments of the build-defined relative path as text,
    // without touching the filesystem. The module need not exist there; load reports it if it does
    // not.
    return (folder / QUARNEL_MODULEDIR_FROM_BINDIR / "quarnel.so").lexically_normal().string();
}

}  // namespace quarnel::host
