// Whole exports through the six entry points, to a file: the module against
// the straightforward exporter, at the worst case the stores allow and over
// a range of model sizes, and the raw floor of writing the same bytes with
// one fopen, one fwrite and one fclose.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>

#include "bench/export_driver.h"
#include "bench/statistics.h"
#include "rwx/file_system.h"

namespace quarnel::bench {
namespace {

const ExportModel &model(int triangles, int layers) {
    static std::map<std::pair<int, int>, ExportModel> models;
    auto found = models.find({triangles, layers});
    if (found == models.end())
        found = models.emplace(std::pair{triangles, layers}, pooledExportModel(triangles, layers)).first;
    return found->second;
}

void exportWith(benchmark::State &state, const ExporterApi &api, const char *fileName) {
    const int triangles = static_cast<int>(state.range(0));
    const int layers = static_cast<int>(state.range(1));
    const ExportModel &exported = model(triangles, layers);
    const std::string path = scratchFolder() + "/" + fileName;
    for (auto _ : state) {
        // The straightforward exporter cannot report a shortened file; the
        // module must report a complete one.
        if (runExport(api, exported, path.c_str()) != QUARNEL_EXPORT_COMPLETE) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    const std::size_t bytes = readFile(path).size();
    if (bytes == 0) return;  // nothing reached a file
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void moduleExport(benchmark::State &state) { exportWith(state, moduleApi(), "module.rwx"); }

void straightforwardExport(benchmark::State &state) {
    exportWith(state, straightforwardApi(), "straightforward.rwx");
}

// The same bytes as the module's file of the same model, written in one go:
// what any exporter of this file must pay at least.
void rawFloor(benchmark::State &state) {
    const std::string path = scratchFolder() + "/floor.rwx";
    if (runExport(moduleApi(), model(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
                  path.c_str()) != QUARNEL_EXPORT_COMPLETE) {
        state.SkipWithError("the export failed");
        return;
    }
    const std::string bytes = readFile(path);
    for (auto _ : state) {
        FILE *file = std::fopen(path.c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            state.SkipWithError("writing failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The module's own share of an export: the same calls with file operations
// that accept every byte and write nothing.
void moduleExportWithoutFile(benchmark::State &state) {
    static int sink;
    static constexpr rwx::FileOperations kDiscard{
        [](const char *) -> void * { return &sink; },
        [](void *, const char *, std::size_t) { return true; },
        [](void *) { return true; },
    };
    rwx::setFileOperations(&kDiscard);
    exportWith(state, moduleApi(), "discarded.rwx");
    rwx::setFileOperations(nullptr);
}

BENCHMARK(moduleExport)
    ->Name("export/worst_case/module")
    ->Apply(reportMinimum)
    ->Args({kCapacityTriangles, kLayerCount})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(straightforwardExport)
    ->Name("export/worst_case/straightforward")
    ->Apply(reportMinimum)
    ->Args({kCapacityTriangles, kLayerCount})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(rawFloor)
    ->Name("export/worst_case/raw_floor")
    ->Apply(reportMinimum)
    ->Args({kCapacityTriangles, kLayerCount})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(moduleExportWithoutFile)
    ->Name("export/worst_case/module_without_file")
    ->Apply(reportMinimum)
    ->Args({kCapacityTriangles, kLayerCount})
    ->Unit(benchmark::kMillisecond);

// How the cost grows: triangles per layer at eight layers, and layers at
// full layers. Arguments: triangles per layer, layers.
void scalingArguments(benchmark::internal::Benchmark *benchmark) {
    for (const int triangles : {100, 1000, 3000, kCapacityTriangles})
        benchmark->Args({triangles, kLayerCount});
    for (int layers = 1; layers < kLayerCount; ++layers) benchmark->Args({kCapacityTriangles, layers});
    benchmark->ArgNames({"triangles", "layers"})->Unit(benchmark::kMillisecond);
    reportMinimum(benchmark);
}

BENCHMARK(moduleExport)->Name("scaling/module")->Apply(scalingArguments);
BENCHMARK(rawFloor)->Name("scaling/raw_floor")->Apply(scalingArguments);
BENCHMARK(straightforwardExport)->Name("scaling/straightforward")->Apply(scalingArguments);
// The module's own work in each row: where it alone takes longer than the
// floor, no way of writing the file brings the export within twice the floor.
BENCHMARK(moduleExportWithoutFile)->Name("scaling/module_without_file")->Apply(scalingArguments);

}  // namespace
}  // namespace quarnel::bench
