// The module as a host sees it: loaded by path, reached through its exports.
#pragma once

#include <string>

#include "quarnel.h"
#include "tests/scenarios/scenarios.h"

namespace quarnel::testing {

// The quarnel.so of this build.
std::string builtModulePath();

class LoadedModule {
  public:
    explicit LoadedModule(const std::string &path = builtModulePath());
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool loaded() const { return library_ != nullptr; }
    void *symbol(const char *name) const;
    PluginDescriptor describe() const;
    scenarios::ModuleApi api() const;
    // Unloads now, as a host may do in the middle of an export.
    void unload();

  private:
    void *library_ = nullptr;
};

scenarios::ModuleApi referenceApi();

std::string readBytes(const std::string &path);
void writeBytes(const std::string &path, const std::string &bytes);

}  // namespace quarnel::testing
