// quarnel.dll loaded into this process by the platform loader, as the
// modelling host loads its plug-ins.
#pragma once

#include <windows.h>

#include <string>

namespace quarnel::windows_host {

class LoadedDll {
  public:
    explicit LoadedDll(const std::string &path);
    ~LoadedDll();
    LoadedDll(const LoadedDll &) = delete;
    LoadedDll &operator=(const LoadedDll &) = delete;

    bool loaded() const { return module_ != nullptr; }
    // Why the load failed, from the loader's error code.
    const std::string &loadError() const { return loadError_; }
    HMODULE handle() const { return module_; }
    // The address that the export table gives for `name`, or nullptr.
    void *exported(const char *name) const;
    // FreeLibrary now, as a host may do in the middle of an export.
    void unload();

  private:
    HMODULE module_ = nullptr;
    std::string loadError_;
};

// Whether a module named quarnel.dll is mapped in this process.
bool quarnelDllIsMapped();

}  // namespace quarnel::windows_host
