// Export scenarios that drive a module through its entry points exactly as a
// host does. The native tests run them against quarnel.so and the reference
// exporter, the Windows test hosts against quarnel.dll; each scenario writes
// its files into a folder under fixed names, so the outputs of every build
// can be compared byte for byte. Standard C++ only, so that every toolchain
// of the project compiles it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarnel.h"

namespace quarnel::scenarios {

struct ModuleApi {
    MRBeginExportFunction beginExport;
    MRBeginLayerFunction beginLayer;
    MRExportPatchFunction exportPatch;
    MREndLayerFunction endLayer;
    MREndExportFunction endExport;
};

struct Patch {
    std::vector<float> vertices;          // x, y, z per vertex
    std::vector<std::int32_t> triangles;  // three indices per triangle
    std::int32_t hostValue = 0;
    // The count handed over; by default triangles.size() / 3.
    std::int32_t triangleCount = -1;
};

// One scenario's run: the calls it makes and what it found wrong.
class Run {
  public:
    Run(const ModuleApi &api, std::string folder);

    // The path of a file in the run's folder.
    std::string path(const std::string &fileName) const;

    std::int32_t beginExport(const std::string &fileName);
    std::int32_t beginExportAt(const std::string &path);
    void beginLayer(std::int32_t layer, std::int32_t value = 0);
    void exportPatch(const Patch &patch);
    std::int32_t endLayer();
    std::int32_t endExport();

    // A whole layer as a host makes it: three passes over the same patches,
    // expecting the answers 0, 0 and 1.
    void layer(std::int32_t number, const std::vector<Patch> &patches, std::int32_t value = 0);

    void expectEqual(std::int64_t actual, std::int64_t expected, const std::string &what);

    const std::vector<std::string> &failures() const { return failures_; }

  private:
    ModuleApi api_;
    std::string folder_;
    std::vector<std::string> failures_;
};

struct Scenario {
    const char *name;
    // Runs on a freshly loaded module; writes files named "<name>*.rwx".
    void (*run)(Run &run);
};

const std::vector<Scenario> &allScenarios();

// Geometry that several scenarios and tests use.
Patch unitSquare();  // (0,0,0) (1,0,0) (1,1,0) (0,1,0); triangles 0 1 2, 0 2 3
// A grid of cols x rows quads, two triangles each, at z, starting at (x0, y0).
Patch grid(int cols, int rows, float x0, float y0, float z);

}  // namespace quarnel::scenarios
