// The preview of the worst-case file the module writes (8 layers of 6666
// triangles over 19999 positions, about 9 MB), whole and in its parts:
// reading the file back, making and dropping the renderer's context. Its
// triangles join positions spread at random over the model, so each one
// spans much of the picture: the most the rasteriser can be asked to fill.
// The same count as eight tessellated surfaces, as a real model has them,
// shows the usual cost. Wall-clock time: the rasteriser works on threads of
// its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/export_driver.h"
#include "preview/headless_gl.h"
#include "preview/preview.h"
#include "reader/rwx_reader.h"

namespace quarnel::bench {
namespace {

const std::string &worstCaseFile() {
    static const std::string path = [] {
        std::string written = scratchFolder() + "/preview-worst-case.rwx";
        if (runExport(moduleApi(), pooledExportModel(kCapacityTriangles, kLayerCount), written.c_str()) !=
            QUARNEL_EXPORT_COMPLETE)
            written.clear();
        return written;
    }();
    return path;
}

void previewWorstCase(benchmark::State &state) {
    const preview::PreviewOptions size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::string picture = scratchFolder() + "/preview-worst-case.png";
    for (auto _ : state) {
        const preview::PreviewResult result = preview::renderPreview(worstCaseFile(), picture, size);
        if (!result.ok()) {
            state.SkipWithError(result.message.c_str());
            return;
        }
    }
}
BENCHMARK(previewWorstCase)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Eight layers of 6666 triangles, each a wavy 33 x 101 grid of its own,
// laid out side by side.
reader::Model surfaces() {
    constexpr int kColumns = 33, kRows = 101;
    reader::Model model;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        reader::Prototype block;
        block.layer = layer;
        for (int row = 0; row <= kRows; ++row) {
            for (int column = 0; column <= kColumns; ++column) {
                const double x = (layer % 4) * 35.0 + column, z = (layer / 4) * 105.0 + row;
                const double y = 3 * std::sin(x * 0.3) * std::cos(z * 0.2);
                reader::Vertex vertex{{}, {x, y, z}};
                for (std::size_t k = 0; k < 3; ++k) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.4f", vertex.value[k]);
                    vertex.text[k] = text;
                }
                block.vertices.push_back(vertex);
            }
        }
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const int corner = row * (kColumns + 1) + column + 1;
                block.triangles.push_back({corner, corner + 1, corner + kColumns + 2});
                block.triangles.push_back({corner, corner + kColumns + 2, corner + kColumns + 1});
            }
        }
        model.prototypes.push_back(std::move(block));
        model.instancedLayers.push_back(layer);
    }
    model.hasClump = model.complete = true;
    return model;
}

void previewSurfaces(benchmark::State &state) {
    const reader::Model model = surfaces();
    const std::string picture = scratchFolder() + "/preview-surfaces.png";
    for (auto _ : state) {
        const preview::PreviewResult result = preview::renderPreview(model, "surfaces.rwx", picture);
        if (!result.ok()) {
            state.SkipWithError(result.message.c_str());
            return;
        }
    }
}
BENCHMARK(previewSurfaces)->Unit(benchmark::kMillisecond)->UseRealTime();

void readWorstCase(benchmark::State &state) {
    for (auto _ : state) {
        const auto bytes = reader::readFile(worstCaseFile());
        std::string error;
        const auto model = bytes ? reader::parseModel(*bytes, &error) : std::nullopt;
        if (!model) {
            state.SkipWithError("the worst-case file does not read back");
            return;
        }
        benchmark::DoNotOptimize(model->prototypes.data());
    }
}
BENCHMARK(readWorstCase)->Unit(benchmark::kMillisecond)->UseRealTime();

void startRenderer(benchmark::State &state) {
    for (auto _ : state) {
        std::string error;
        if (preview::HeadlessGl::start(&error) == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
}
BENCHMARK(startRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quarnel::bench
