// Generated models, rich in shared positions, repeated corners, minus zeros
// and degenerate triangles: every export must equal the reference exporter's
// byte for byte, and must read back as exactly the input's non-degenerate
// triangles, in both windings, over the input's positions, each block
// listing the positions met so far in first-met order.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>

#include "reader/rwx_reader.h"
#include "tests/support/exact_decimal.h"
#include "tests/support/loaded_module.h"
#include "tests/support/reference_exporter.h"
#include "tests/support/temporary_folder.h"

namespace quarnel::testing {
namespace {

using scenarios::Patch;

struct Layer {
    std::int32_t number;
    std::vector<Patch> patches;
};

// A position as the module welds it: exact float equality, plus and minus
// zero alike.
using Key = std::array<float, 3>;
Key keyOf(const float *vertex) { return {vertex[0] + 0.0f, vertex[1] + 0.0f, vertex[2] + 0.0f}; }

std::vector<Layer> generateModel(std::mt19937 &random) {
    // A small pool of coordinates makes positions repeat across corners,
    // patches and layers.
    std::vector<float> pool = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.03125f, 1e-7f, -2.75f, 1000.125f};
    const auto poolSize = static_cast<std::uint32_t>(2 + random() % (pool.size() - 1));
    std::uniform_real_distribution<float> wide(-5000.0f, 5000.0f);
    const auto coordinate = [&] { return random() % 4 == 0 ? wide(random) : pool[random() % poolSize]; };

    std::vector<Layer> layers;
    const std::uint32_t layerCount = 1 + random() % 8;
    for (std::int32_t number = 0; number < static_cast<std::int32_t>(layerCount); ++number) {
        Layer layer{number, {}};
        const std::uint32_t patchCount = random() % 4;
        for (std::uint32_t p = 0; p < patchCount; ++p) {
            Patch patch;
            const std::uint32_t vertexCount = 1 + random() % 40;
            for (std::uint32_t v = 0; v < 3 * vertexCount; ++v) patch.vertices.push_back(coordinate());
            const std::uint32_t triangleCount = random() % 60;
            for (std::uint32_t t = 0; t < 3 * triangleCount; ++t)
                patch.triangles.push_back(static_cast<std::int32_t>(random() % vertexCount));
            patch.hostValue = static_cast<std::int32_t>(random());
            layer.patches.push_back(std::move(patch));
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

void exportModel(const scenarios::ModuleApi &api, const std::string &path, const std::vector<Layer> &layers,
                 std::int32_t *result) {
    scenarios::Run run(api, "");
    ASSERT_EQ(run.beginExportAt(path), 1);
    for (const Layer &layer : layers) run.layer(layer.number, layer.patches);
    ASSERT_EQ(run.failures(), std::vector<std::string>{});
    *result = run.endExport();
}

// Checks the parsed file against the input, block by block.
void expectReadsBackAsInput(const reader::Model &model, const std::vector<Layer> &layers) {
    ASSERT_TRUE(model.complete);
    ASSERT_EQ(model.prototypes.size(), layers.size());
    std::map<Key, std::int32_t> numbers;  // vertex number by position
    std::vector<Key> firstMet;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        std::vector<reader::Triangle> expectedTriangles;
        for (const Patch &patch : layers[l].patches) {
            for (std::size_t t = 0; t < patch.triangles.size(); t += 3) {
                reader::Triangle triangle{};
                for (std::size_t k = 0; k < 3; ++k) {
                    const Key key =
                        keyOf(&patch.vertices[3 * static_cast<std::size_t>(patch.triangles[t + k])]);
                    auto [slot, added] = numbers.emplace(key, static_cast<std::int32_t>(firstMet.size()) + 1);
                    if (added) firstMet.push_back(key);
                    triangle[k] = slot->second;
                }
                if (triangle[0] != triangle[1] && triangle[1] != triangle[2] && triangle[0] != triangle[2])
                    expectedTriangles.push_back(triangle);
            }
        }
        const reader::Prototype &block = model.prototypes[l];
        EXPECT_EQ(block.layer, layers[l].number);
        EXPECT_TRUE(block.closed);
        ASSERT_EQ(block.vertices.size(), firstMet.size()) << "block " << l;
        // Each number read back is the exact rounding of its coordinate.
        for (std::size_t v = 0; v < firstMet.size(); ++v)
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_EQ(checkFixed4(block.vertices[v].text[k], firstMet[v][k]), "")
                    << "block " << l << " vertex " << v;
        EXPECT_EQ(block.triangles, expectedTriangles) << "block " << l;
    }
    EXPECT_EQ(model.instancedLayers.size(), layers.size());
}

TEST(GeneratedModels, MatchTheReferenceAndReadBackAsTheirInput) {
    std::mt19937 random(20261212);
    TemporaryFolder folder;
    LoadedModule module;  // one load for all: exports follow one another
    reference::reload();
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE("model " + std::to_string(i));
        const std::vector<Layer> layers = generateModel(random);
        std::int32_t moduleResult = 0, referenceResult = 0;
        exportModel(module.api(), folder.file("module.rwx"), layers, &moduleResult);
        exportModel(referenceApi(), folder.file("reference.rwx"), layers, &referenceResult);
        EXPECT_EQ(moduleResult, 0);
        EXPECT_EQ(referenceResult, 0);
        const std::string bytes = readBytes(folder.file("module.rwx"));
        ASSERT_TRUE(bytes == readBytes(folder.file("reference.rwx"))) << "differs from the reference";
        std::string error;
        const auto model = reader::parseModel(bytes, &error);
        ASSERT_TRUE(model.has_value()) << error;
        expectReadsBackAsInput(*model, layers);
    }
    reference::reload();
}

// Exports `layers` through the module and through the reference: both must
// report an incomplete export and write the same bytes.
void expectIncompleteAsTheReference(LoadedModule &module, TemporaryFolder &folder,
                                    const std::vector<Layer> &layers) {
    std::int32_t moduleResult = 0, referenceResult = 0;
    exportModel(module.api(), folder.file("module.rwx"), layers, &moduleResult);
    exportModel(referenceApi(), folder.file("reference.rwx"), layers, &referenceResult);
    EXPECT_EQ(moduleResult, -1);
    EXPECT_EQ(referenceResult, -1);
    EXPECT_TRUE(readBytes(folder.file("module.rwx")) == readBytes(folder.file("reference.rwx")));
}

// Layers drawing on more positions than the table holds: the module and the
// reference must still agree on every byte and on the result.
TEST(GeneratedModels, OverCapacityAgreesWithTheReference) {
    std::mt19937 random(7);
    TemporaryFolder folder;
    LoadedModule module;
    reference::reload();
    for (int i = 0; i < 2; ++i) {
        std::vector<Layer> layers;
        for (std::int32_t number = 0; number < 2; ++number) {
            Patch patch;
            for (int v = 0; v < 3 * 18000; ++v)
                patch.vertices.push_back(static_cast<float>(random() % 4000) / 4.0f);
            for (int t = 0; t < 3 * 6000; ++t)
                patch.triangles.push_back(static_cast<std::int32_t>(random() % 18000));
            layers.push_back({number, {std::move(patch)}});
        }
        expectIncompleteAsTheReference(module, folder, layers);
    }
    reference::reload();
}

// Layers of more triangles than a layer holds, in patches of any size, with
// non-finite triangles scattered through them: a triangle left out takes no
// room, so the list still fills up to its capacity, exactly as the reference
// fills it.
TEST(GeneratedModels, FullLayersWithNonFiniteTrianglesAgreeWithTheReference) {
    std::mt19937 random(11);
    TemporaryFolder folder;
    LoadedModule module;
    reference::reload();
    const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 4; ++i) {
        std::vector<Layer> layers;
        for (std::int32_t number = 0; number < 2; ++number) {
            Layer layer{number, {}};
            // 6400 to 7600 triangles, so that some layers fit and others do not.
            for (std::uint32_t triangles = 6400 + random() % 1200; triangles > 0;) {
                Patch patch;
                for (int v = 0; v < 3 * 300; ++v)
                    patch.vertices.push_back(static_cast<float>(random() % 64) / 8.0f);
                // One vertex in 30 is not finite in one coordinate.
                for (int v = 0; v < 300; v += 30)
                    patch.vertices[3 * v + random() % 3] = nonFinite[random() % 3];
                const std::uint32_t count =
                    std::min(triangles, 1 + static_cast<std::uint32_t>(random() % 2500));
                for (std::uint32_t t = 0; t < 3 * count; ++t)
                    patch.triangles.push_back(static_cast<std::int32_t>(random() % 300));
                triangles -= count;
                layer.patches.push_back(std::move(patch));
            }
            layers.push_back(std::move(layer));
        }
        expectIncompleteAsTheReference(module, folder, layers);
    }
    reference::reload();
}

}  // namespace
}  // namespace quarnel::testing
