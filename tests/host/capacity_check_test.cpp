// The tool's forecast of what the module drops, on made-up models: by hand
// for each kind of fault, and against the real module on many generated
// models.
#include "host/capacity_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "host/export_driver.h"
#include "host/module_loader.h"
#include "reader/rwx_reader.h"
#include "tests/host/made_up_models.h"

namespace quarnel::host {
namespace {

using testing::Corner;
using testing::planOf;
using testing::TriangleCorners;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TriangleCorners triangleAt(float x) { return {{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}}; }

struct ForecastCase {
    const char *name;
    Capacities capacities;
    std::vector<std::vector<TriangleCorners>> layers;
    std::size_t LayerOutcome::*field;
    std::size_t count;
    const char *warning;  // a phrase of a warning expected, or nothing for none
};

TEST(CapacityCheck, ForecastsEachKindOfLoss) {
    const Capacities roomy{100, 100, 8};
    const TriangleCorners flat = {{{0, 0, 0}, {-0.0f, 0, 0}, {1, 1, 1}}};
    const TriangleCorners notANumber = {{{0, 0, 0}, {kNaN, 0, 0}, {1, 1, 1}}};
    const TriangleCorners infinite = {{{0, 0, 0}, {0, kInfinity, 0}, {1, 1, 1}}};
    const ForecastCase cases[] = {
        {"a sound model loses nothing",
         roomy,
         {{triangleAt(0), triangleAt(5)}},
         &LayerOutcome::written,
         2,
         nullptr},
        {"plus and minus zero are one position", roomy, {{flat}}, &LayerOutcome::degenerate, 1, nullptr},
        {"not a number",
         roomy,
         {{notANumber, triangleAt(0)}},
         &LayerOutcome::nonFinite,
         1,
         "not a finite number"},
        {"infinity", roomy, {{infinite}}, &LayerOutcome::nonFinite, 1, "not a finite number"},
        {"a full layer",
         {2, 100, 8},
         {{triangleAt(0), triangleAt(5), triangleAt(9)}},
         &LayerOutcome::overLayer,
         1,
         "more than the module takes in one layer"},
        // The module stops collecting at a full layer, bad triangles or not;
        // one it leaves out for its numbers takes no room.
        {"past a full layer",
         {2, 100, 8},
         {{notANumber, triangleAt(0), triangleAt(5), notANumber}},
         &LayerOutcome::overLayer,
         1,
         "more than the module takes in one layer"},
        {"a full vertex table",
         {100, 4, 8},
         {{triangleAt(0)}, {triangleAt(0), triangleAt(5)}},
         &LayerOutcome::overPositions,
         1,
         "distinct positions"},
        {"layers past the last",
         {100, 100, 1},
         {{triangleAt(0)}, {triangleAt(5), triangleAt(6)}},
         &LayerOutcome::outsideLayers,
         2,
         "needs 2 layers"},
    };
    for (const ForecastCase &c : cases) {
        Scene scene;
        const ExportOutcome outcome = predictExport(planOf(scene, c.layers), c.capacities);
        EXPECT_EQ(outcome.total(c.field), c.count) << c.name;
        const std::vector<std::string> warnings = outcome.warnings();
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty()) << c.name << ": " << warnings.front();
        } else {
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string &w) {
                return w.find(c.warning) != std::string::npos;
            })) << c.name;
        }
    }
}

TEST(CapacityCheck, CountsDistinctPositionsAsTheModuleWelds) {
    Scene scene;
    const ExportOutcome outcome = predictExport(
        planOf(scene, {{triangleAt(0), triangleAt(1)}, {{{{-0.0f, 0, 0}, {2, 0, 0}, {3, 3, 3}}}}}),
        moduleCapacities());
    // (0,0,0) (1,0,0) (0,1,0) (2,0,0) (1,1,0), then (3,3,3); -0 is 0.
    EXPECT_EQ(outcome.distinctPositions, 6u);
}

// Generated models, some past a layer's or an export's capacity, some with
// numbers that are not finite: the forecast must agree with what the module
// reports and writes.
TEST(CapacityCheck, AgreesWithTheModuleOnGeneratedModels) {
    std::string error;
    const auto module = LoadedModule::load(QUARNEL_MODULE_PATH, &error);
    ASSERT_TRUE(module) << error;
    const Capacities capacities = moduleCapacities();
    const std::string path = ::testing::TempDir() + "capacity-check-" + std::to_string(getpid()) + ".rwx";
    std::mt19937 random(7);
    for (int round = 0; round < 24; ++round) {
        // A large grid of coordinates makes the vertex table overflow in
        // some rounds; a small one makes positions repeat.
        const std::uint32_t spread = round % 3 == 0 ? 3000 : 6;
        const auto coordinate = [&]() -> float {
            if (random() % 5000 == 0) return kNaN;
            return static_cast<float>(random() % spread) * 0.5f;
        };
        std::vector<std::vector<TriangleCorners>> layers(1 + random() % 3);
        for (auto &layer : layers) {
            layer.resize(random() % 2 == 0 ? random() % 50 : 6600 + random() % 200);
            for (TriangleCorners &triangle : layer)
                for (Corner &corner : triangle) corner = {coordinate(), coordinate(), coordinate()};
        }
        Scene scene;
        const LayerPlan plan = planOf(scene, layers);
        const ExportOutcome outcome = predictExport(plan, capacities);
        const ExportResult result = runExport(module->descriptor(), plan, path);
        EXPECT_EQ(result, outcome.dropped() == 0 ? ExportResult::complete : ExportResult::incomplete)
            << "round " << round;

        const auto written = reader::parseModel(reader::readFile(path).value_or(""), &error);
        ASSERT_TRUE(written) << error;
        ASSERT_EQ(written->prototypes.size(), plan.layers.size());
        for (std::size_t number = 0; number < plan.layers.size(); ++number)
            EXPECT_EQ(written->prototypes[number].triangles.size(), outcome.layers[number].written)
                << "round " << round << " layer " << number;
    }
}

}  // namespace
}  // namespace quarnel::host
