// Loads an export module by path, as a modelling host does, and learns its
// description and entry points from MRDescribeMe.
#pragma once

#include <optional>
#include <string>

#include "quarnel.h"

namespace quarnel::host {

class LoadedModule {
  public:
    // Loads the module at `path`. On failure returns nothing and puts a
    // sentence saying why into *error.
    static std::optional<LoadedModule> load(const std::string &path, std::string *error);

    LoadedModule(LoadedModule &&other) noexcept;
    LoadedModule &operator=(LoadedModule &&) = delete;
    LoadedModule(const LoadedModule &) = delete;
    ~LoadedModule();

    const PluginDescriptor &descriptor() const { return descriptor_; }
    // The descriptor's texts, read no further than their fields.
    std::string description() const;
    std::string extension() const;

  private:
    explicit LoadedModule(void *library) : library_(library) {}

    void *library_;
    PluginDescriptor descriptor_{};
};

// The quarnel.so beside the running program, else the one where the install
// puts it relative to the program.
std::string defaultModulePath();

}  // namespace quarnel::host
