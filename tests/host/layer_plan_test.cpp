// Layer planning on made-up scenes: only the meshes' triangle counts and
// groups matter here.
#include "host/layer_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace quarnel::host {
namespace {

// Triangles per layer that plan() passes by default; the pack cases count against it, so 6000 +
// 666 fills a layer exactly and 6000 + 667 overflows it by one.
constexpr std::size_t kLayerTriangles = 6666;
// The number of layers passed to planLayers as its limit.
constexpr std::size_t kLayers = 8;

// Each mesh gets a single vertex and 3 × count zero indices, so only its triangle count is real.
// With no groups given every mesh is group 0; otherwise the group count is the largest group
// number plus one, each named "group" and its number.
Scene sceneOf(const std::vector<std::size_t> &triangleCounts,
              const std::vector<std::size_t> &groupOfMesh = {}) {
    Scene scene;
    for (std::size_t i = 0; i < triangleCounts.size(); ++i) {
        auto geometry = std::make_shared<MeshGeometry>();
        geometry->vertices = {0, 0, 0};
        geometry->triangles.assign(3 * triangleCounts[i], 0);
        Mesh mesh;
        mesh.geometry = std::move(geometry);
        mesh.group = groupOfMesh.empty() ? 0 : groupOfMesh[i];
        scene.meshes.push_back(std::move(mesh));
    }
    const std::size_t groups =
        groupOfMesh.empty() ? 1 : *std::max_element(groupOfMesh.begin(), groupOfMesh.end()) + 1;
    for (std::size_t g = 0; g < groups; ++g) scene.groups.push_back("group" + std::to_string(g));
    return scene;
}

// A patch as (mesh index, first triangle, triangle count).
using PatchShape = std::array<std::size_t, 3>;

// A patch's mesh index comes from pointer distance into scene.meshes, so the plan must point into
// this very scene. Each layer's stored triangle count is also checked against the sum of its
// patches.
std::vector<std::vector<PatchShape>> shapeOf(const Scene &scene, const LayerPlan &plan) {
    std::vector<std::vector<PatchShape>> shape;
    for (const PlannedLayer &layer : plan.layers) {
        auto &patches = shape.emplace_back();
        std::size_t total = 0;
        for (const PlannedPatch &patch : layer.patches) {
            patches.push_back({static_cast<std::size_t>(patch.mesh - scene.meshes.data()),
                               patch.firstTriangle, patch.triangleCount});
            total += patch.triangleCount;
        }
        EXPECT_EQ(total, layer.triangleCount);
    }
    return shape;
}

// A failed plan fails the test with the planner's message and yields an empty plan, so the
// caller's comparison fails instead of reading an empty optional.
LayerPlan plan(const Scene &scene, LayerMode mode, std::size_t capacity = kLayerTriangles) {
    std::string error;
    const std::optional<LayerPlan> planned = planLayers(scene, mode, capacity, kLayers, &error);
    EXPECT_TRUE(planned) << error;
    return planned.value_or(LayerPlan{});
}

struct PackCase {
    const char *name;
    std::vector<std::size_t> meshes;
    std::vector<std::vector<PatchShape>> layers;
};

TEST(LayerPlan, PackFillsLayersInSceneOrderAndSplitsOnlyWhatMust) {
    // With capacity 6666, {100, 7000} puts 100 triangles first, which leaves room for 6566 of the
    // large mesh in layer 0 and sends the other 7000 − 6566 = 434 to layer 1.
    const PackCase cases[] = {
        {"small meshes share a layer", {100, 200}, {{{0, 0, 100}, {1, 0, 200}}}},
        {"a layer filled exactly", {6000, 666}, {{{0, 0, 6000}, {1, 0, 666}}}},
        {"one triangle too many starts a layer", {6000, 667}, {{{0, 0, 6000}}, {{1, 0, 667}}}},
        {"a mesh of exactly one layer", {6666}, {{{0, 0, 6666}}}},
        {"a mesh larger than a layer is split", {7000}, {{{0, 0, 6666}}, {{0, 6666, 334}}}},
        {"a large mesh first fills the room left",
         {100, 7000},
         {{{0, 0, 100}, {1, 0, 6566}}, {{1, 6566, 434}}}},
        {"the rest of a split mesh shares its layer",
         {7000, 100},
         {{{0, 0, 6666}}, {{0, 6666, 334}, {1, 0, 100}}}},
        {"a mesh of two whole layers", {13332}, {{{0, 0, 6666}}, {{0, 6666, 6666}}}},
    };
    for (const PackCase &c : cases) {
        const Scene scene = sceneOf(c.meshes);
        EXPECT_EQ(shapeOf(scene, plan(scene, LayerMode::pack)), c.layers) << c.name;
    }
}

TEST(LayerPlan, PackSplitsMeshesWhenWholeMeshesWouldNeedTooManyLayers) {
    // Fifteen meshes of 3400 triangles take fifteen layers whole, yet fit in
    // eight when split.
    const Scene scene = sceneOf(std::vector<std::size_t>(15, 3400));
    const auto shape = shapeOf(scene, plan(scene, LayerMode::pack));
    ASSERT_EQ(shape.size(), 8u);
    // Layer 0 takes mesh 0 whole and 6666 − 3400 = 3266 of mesh 1; layer 1 takes the other 134 of
    // it, all of mesh 2 and 3132 of mesh 3.
    EXPECT_EQ(shape[0], (std::vector<PatchShape>{{0, 0, 3400}, {1, 0, 3266}}));
    EXPECT_EQ(shape[1], (std::vector<PatchShape>{{1, 3266, 134}, {2, 0, 3400}, {3, 0, 3132}}));
    // The last layer holds the remainder, 51000 − 7 × 6666 = 4338, that is 938 triangles of mesh
    // 13 and all 3400 of mesh 14.
    EXPECT_EQ(shape[7], (std::vector<PatchShape>{{13, 2462, 938}, {14, 0, 3400}}));
}

// Every triangle of every mesh lands in exactly one patch, in scene order,
// no layer is over capacity, and a scene that fits the module's layers
// gets no more than it has.
TEST(LayerPlan, PackCoversEveryTriangleOnceWithinCapacity) {
    // A fixed seed makes every round the same on each run.
    std::mt19937 random(2024);
    constexpr std::size_t capacity = 10;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::size_t> counts(random() % 12);
        // About a quarter of the meshes get up to 39 triangles, many more than the capacity of 10,
        // so they must split; the rest get 1 to 8.
        for (std::size_t &count : counts) count = random() % 4 == 0 ? random() % 40 : 1 + random() % 8;
        // Dropping empty meshes lets the walk below expect at least one patch per mesh in counts.
        std::erase(counts, 0u);
        const Scene scene = sceneOf(counts);
        const LayerPlan planned = plan(scene, LayerMode::pack, capacity);

        // mesh and next follow the scene as the patches should: next is the first triangle
        // expected in the current mesh, and the walk moves to the next mesh once all of its
        // triangles have been met.
        std::size_t mesh = 0, next = 0, total = 0;
        for (const PlannedLayer &layer : planned.layers) {
            EXPECT_LE(layer.triangleCount, capacity);
            EXPECT_GT(layer.triangleCount, 0u);
            for (const PlannedPatch &patch : layer.patches) {
                if (next == counts[mesh]) ++mesh, next = 0;
                ASSERT_EQ(patch.mesh, &scene.meshes[mesh]);
                ASSERT_EQ(patch.firstTriangle, next);
                next += patch.triangleCount;
                total += patch.triangleCount;
            }
        }
        std::size_t expectedTotal = 0;
        for (const std::size_t count : counts) expectedTotal += count;
        EXPECT_EQ(total, expectedTotal);
        // The ceiling of total over capacity, e.g. 95 triangles need 10 layers: past eight layers
        // the plan must use exactly that many, within eight any count up to eight passes.
        const std::size_t fewest = (expectedTotal + capacity - 1) / capacity;
        if (fewest <= kLayers)
            EXPECT_LE(planned.layers.size(), kLayers);
        else
            EXPECT_EQ(planned.layers.size(), fewest);
    }
}

TEST(LayerPlan, GroupsGiveEachTopLevelGroupItsOwnLayer) {
    // Meshes 0 and 2 share group 0 and therefore layer 0; layers follow group order and patches
    // follow scene order within a layer.
    const Scene scene = sceneOf({5, 7, 9, 11}, {0, 1, 0, 2});
    EXPECT_EQ(shapeOf(scene, plan(scene, LayerMode::groups)),
              (std::vector<std::vector<PatchShape>>{{{0, 0, 5}, {2, 0, 9}}, {{1, 0, 7}}, {{3, 0, 11}}}));
}

TEST(LayerPlan, MoreGroupsThanLayersIsAnErrorNamingTheOtherModes) {
    // Nine meshes, each in its own group: one group more than the eight layers.
    const Scene scene = sceneOf(std::vector<std::size_t>(9, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8});
    std::string error;
    EXPECT_FALSE(planLayers(scene, LayerMode::groups, kLayerTriangles, kLayers, &error));
    EXPECT_NE(error.find("9 groups"), std::string::npos) << error;
    EXPECT_NE(error.find("--layers pack"), std::string::npos) << error;
    EXPECT_NE(error.find("--layers single"), std::string::npos) << error;
}

TEST(LayerPlan, SinglePutsEverythingInLayerZeroWholeEvenPastCapacity) {
    // 7000 triangles exceed the 6666 capacity, yet single mode neither splits the meshes nor
    // rejects the scene.
    const Scene scene = sceneOf({6000, 1000}, {0, 1});
    EXPECT_EQ(shapeOf(scene, plan(scene, LayerMode::single)),
              (std::vector<std::vector<PatchShape>>{{{0, 0, 6000}, {1, 0, 1000}}}));
}

TEST(LayerPlan, ModeNamesReadBack) {
    for (const LayerMode mode : {LayerMode::pack, LayerMode::groups, LayerMode::single})
        EXPECT_EQ(parseLayerMode(layerModeName(mode)), mode);
    // A name that is not a mode reads back as no mode.
    EXPECT_FALSE(parseLayerMode("all"));
}

}  // namespace
}  // namespace quarnel::host
