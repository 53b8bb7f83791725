/*
 * Drives an exporter through its five entry points the way the host does, and supplies the
 * benchmarks' scratch folder and a whole-file reader. ExporterApi holds either the module's or the
 * straightforward exporter's functions, runExport replays an ExportModel through them, and each
 * export path is built under scratchFolder().
 */
#include "bench/export_driver.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/straightforward_exporter.h"

namespace quarnel::bench {
namespace {

class ScratchFolder {
  public:
    ScratchFolder() {
        const char *base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/quarnel-bench-XXXXXX";
        // mkdtemp rewrites the XXXXXX in the string's own buffer, so path_ is copied only
        // afterwards; with no folder no benchmark can write, hence the abort.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload reports failure instead of throwing, so a failed removal never
        // escapes the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

ExporterApi moduleApi() { return {MRBeginExport, MRBeginLayer, MRExportPatch, MREndLayer, MREndExport}; }

ExporterApi straightforwardApi() {
    return {straightforward::beginExport, straightforward::beginLayer, straightforward::exportPatch,
            straightforward::endLayer, straightforward::endExport};
}

int32_t runExport(const ExporterApi &api, const ExportModel &model, const char *path) {
    if (api.beginExport(path) != QUARNEL_EXPORT_OPENED) return QUARNEL_EXPORT_FAILED;
    for (std::size_t layer = 0; layer < model.layers.size(); ++layer) {
        api.beginLayer(static_cast<int32_t>(layer), 0);
        // Every pass replays all of the layer's records; the exporter alone decides how many
        // passes there are by returning QUARNEL_LAYER_ANOTHER_PASS.
        do {
            for (const PatchRecord &record : model.layers[layer].records) api.exportPatch(&record);
        } while (api.endLayer() == QUARNEL_LAYER_ANOTHER_PASS);
    }
    return api.endExport();
}

const std::string &scratchFolder() {
    // Created on the first call and removed by its destructor at program exit.
    static const ScratchFolder folder;
    return folder.path();
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quarnel::bench
