/*
 * Wraps LoadLibraryA and FreeLibrary around one HMODULE and keeps the loader's error code as text
 * when loading fails. It also asks by name whether quarnel.dll is still mapped.
 */
#include "tests/windows/host/loaded_dll.h"

namespace quarnel::windows_host {

LoadedDll::LoadedDll(const std::string &path) {
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr)
        loadError_ = "LoadLibrary(" + path + ") failed with error " + std::to_string(GetLastError());
}

LoadedDll::~LoadedDll() { unload(); }

void *LoadedDll::exported(const char *name) const {
    return module_ != nullptr ? reinterpret_cast<void *>(GetProcAddress(module_, name)) : nullptr;
}

void LoadedDll::unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
}

bool quarnelDllIsMapped() { return GetModuleHandleA("quarnel.dll") != nullptr; }

}  // namespace quarnel::windows_host
