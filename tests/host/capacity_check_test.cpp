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
#include "host/handover.h"
#include "host/module_loader.h"
#include "reader/rwx_reader.h"
#include "tests/host/made_up_models.h"

namespace quarnel::host {
namespace {

using testing::Corner;
using testing::planOf;
using testing::TriangleCorners;

// Quiet NaN and infinity build corners that the forecast must count as non-finite, not as
// degenerate or written.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A unit right triangle with its right angle at (x,0,0). triangleAt(0) and triangleAt(1) share the
// corner (1,0,0), which the weld test below relies on; triangleAt(0) and triangleAt(5) share none.
TriangleCorners triangleAt(float x) { return {{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}}; }

// One hand-built model, the capacities to export it under, the figure of the outcome that the case
// checks, and the value that figure must have.
struct ForecastCase {
    const char *name;
    // Read in the order the cases use it: triangles per layer, distinct positions, layers. So {2,
    // 100, 8} fills a layer at two triangles, and {100, 4, 8} fills the vertex table at four
    // positions.
    Capacities capacities;
    std::vector<std::vector<TriangleCorners>> layers;
    // A plain function pointer, so each case's captureless lambda converts to it and the array
    // stays an aggregate.
    std::size_t (*measure)(const ExportOutcome &);
    std::size_t count;
    const char *warning;  // a phrase of a warning expected, or nothing for none
};

TEST(CapacityCheck, ForecastsEachKindOfLoss) {
    // Room enough that nothing but the fault a case builds can make the module drop a triangle.
    const Capacities roomy{100, 100, 8};
    // 0 and -0.0f compare equal as floats, so two corners weld into one position and the triangle
    // has no area.
    const TriangleCorners flat = {{{0, 0, 0}, {-0.0f, 0, 0}, {1, 1, 1}}};
    const TriangleCorners notANumber = {{{0, 0, 0}, {kNaN, 0, 0}, {1, 1, 1}}};
    const TriangleCorners infinite = {{{0, 0, 0}, {0, kInfinity, 0}, {1, 1, 1}}};
    // Traces: a full vertex table of 4 positions takes triangleAt(0) (3 positions); in layer 1,
    // triangleAt(0) adds none and triangleAt(5) needs 3 more, so 1 triangle is lost. With 1 layer,
    // layer 1's 2 triangles are outside. In the last case the table of 4 holds (0,0,0), (1,0,0),
    // (0,1,0) and (7,7,7); (8,8,8) lies beyond it, but only the degenerate triangle reaches it, so
    // nothing is dropped.
    const ForecastCase cases[] = {
        {"a sound model loses nothing",
         roomy,
         {{triangleAt(0), triangleAt(5)}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::written); },
         2,
         nullptr},
        {"plus and minus zero are one position",
         roomy,
         {{flat}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::degenerate); },
         1,
         nullptr},
        {"not a number",
         roomy,
         {{notANumber, triangleAt(0)}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::nonFinite); },
         1,
         "not a finite number"},
        {"infinity",
         roomy,
         {{infinite}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::nonFinite); },
         1,
         "not a finite number"},
        {"a full layer",
         {2, 100, 8},
         {{triangleAt(0), triangleAt(5), triangleAt(9)}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::overLayer); },
         1,
         "more than the module takes in one layer"},
        // The module stops collecting at a full layer, bad triangles or not;
        // one it leaves out for its numbers takes no room.
        {"past a full layer",
         {2, 100, 8},
         {{notANumber, triangleAt(0), triangleAt(5), notANumber}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::overLayer); },
         1,
         "more than the module takes in one layer"},
        {"a full vertex table",
         {100, 4, 8},
         {{triangleAt(0)}, {triangleAt(0), triangleAt(5)}},
         [](const ExportOutcome &o) { return o.total(&LayerOutcome::overPositions); },
         1,
         "distinct positions"},
        {"layers past the last",
         {100, 100, 1},
         {{triangleAt(0)}, {triangleAt(5), triangleAt(6)}},
         [](const ExportOutcome &o) { return o.outsideTriangles; },
         2,
         "needs 2 layers"},
        // The module reports the export incomplete though no triangle is
        // lost, so the tool must not blame the write.
        {"positions past a full table from degenerate triangles only",
         {100, 4, 8},
         {{triangleAt(0)}, {{{{7, 7, 7}, {7, 7, 7}, {8, 8, 8}}}}},
         [](const ExportOutcome &o) { return o.dropped(); },
         0,
         "only degenerate triangles reach the positions beyond"},
    };
    // Each case gets its own scene. The same capacities go to handOver and to predictExport, so
    // the forecast judges the very handover it is given.
    for (const ForecastCase &c : cases) {
        Scene scene;
        const ExportOutcome outcome =
            predictExport(handOver(planOf(scene, c.layers), c.capacities), c.capacities);
        EXPECT_EQ(c.measure(outcome), c.count) << c.name;
        const std::vector<std::string> warnings = outcome.warnings();
        if (c.warning == nullptr) {
            // The streamed message is built only when the check fails, that is, when warnings is
            // not empty, so front() never reads an empty vector.
            EXPECT_TRUE(warnings.empty()) << c.name << ": " << warnings.front();
        } else {
            // Passes when any one warning holds the phrase. Other warnings in the same outcome are
            // allowed.
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string &w) {
                return w.find(c.warning) != std::string::npos;
            })) << c.name;
        }
    }
}

TEST(CapacityCheck, CountsDistinctPositionsAsTheModuleWelds) {
    Scene scene;
    // Layer 0 holds triangleAt(0) and triangleAt(1); layer 1 holds one triangle whose first corner
    // is -0, which welds with (0,0,0) from layer 0.
    const LayerPlan plan =
        planOf(scene, {{triangleAt(0), triangleAt(1)}, {{{{-0.0f, 0, 0}, {2, 0, 0}, {3, 3, 3}}}}});
    const ExportOutcome outcome = predictExport(handOver(plan, moduleCapacities()), moduleCapacities());
    // (0,0,0) (1,0,0) (0,1,0) (2,0,0) (1,1,0), then (3,3,3); -0 is 0.
    EXPECT_EQ(outcome.takenPositions, 6u);
    // countModelPositions stops once it reaches its limit. With 100 it sees all 6 and is complete;
    // with 4 it reports 4 and incomplete, as the next checks show.
    const PositionCount whole = countModelPositions(scene, 100);
    EXPECT_EQ(whole.count, 6u);
    EXPECT_TRUE(whole.complete);
    const PositionCount stopped = countModelPositions(scene, 4);
    EXPECT_EQ(stopped.count, 4u);
    EXPECT_FALSE(stopped.complete);
}

// Generated models, some past a layer's or an export's capacity, some with
// numbers that are not finite: the forecast must agree with what the module
// reports and writes.
TEST(CapacityCheck, AgreesWithTheModuleOnGeneratedModels) {
    std::string error;
    // The real module, loaded from the path the build gives; on failure error says why, and the
    // assertion ends the test.
    const auto module = LoadedModule::load(QUARNEL_MODULE_PATH, &error);
    ASSERT_TRUE(module) << error;
    const Capacities capacities = moduleCapacities();
    // The process id in the name keeps test processes that run at once from writing over each
    // other's file.
    const std::string path = ::testing::TempDir() + "capacity-check-" + std::to_string(getpid()) + ".rwx";
    // A fixed seed makes every run build the same 24 models, so any failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 24; ++round) {
        // A large grid of coordinates makes the vertex table overflow in
        // some rounds; a small one makes positions repeat.
        const std::uint32_t spread = round % 3 == 0 ? 3000 : 6;
        // Coordinates are multiples of 0.5 taken from spread values, so with spread 6 only 6
        // values per axis exist and positions weld often.
        const auto coordinate = [&]() -> float {
            // About one coordinate in 5000 is NaN, enough to put a few non-finite triangles in the
            // large layers.
            if (random() % 5000 == 0) return kNaN;
            return static_cast<float>(random() % spread) * 0.5f;
        };
        // One to three layers per model.
        std::vector<std::vector<TriangleCorners>> layers(1 + random() % 3);
        for (auto &layer : layers) {
            // About half the layers are small (0 to 49 triangles) and half hold 6600 to 6799,
            // large enough that some pass a layer's capacity.
            layer.resize(random() % 2 == 0 ? random() % 50 : 6600 + random() % 200);
            for (TriangleCorners &triangle : layer)
                for (Corner &corner : triangle) corner = {coordinate(), coordinate(), coordinate()};
        }
        Scene scene;
        const LayerPlan plan = planOf(scene, layers);
        const Handover handover = handOver(plan, capacities);
        const ExportOutcome outcome = predictExport(handover, capacities);
        // The module writes the same handover the forecast saw. It must report incomplete exactly
        // when the forecast says the positions overflow, and complete otherwise.
        const ExportResult result = runExport(module->descriptor(), handover, path);
        EXPECT_EQ(result, outcome.positionsOverflow() ? ExportResult::incomplete : ExportResult::complete)
            << "round " << round;

        // An unreadable file becomes empty text through value_or, so the failure surfaces as a
        // parse error with its message.
        const auto written = reader::parseModel(reader::readFile(path).value_or(""), &error);
        ASSERT_TRUE(written) << error;
        // The file must hold one prototype per planned layer, and each layer's triangle count must
        // equal the forecast's written count.
        ASSERT_EQ(written->prototypes.size(), plan.layers.size());
        for (std::size_t number = 0; number < plan.layers.size(); ++number)
            EXPECT_EQ(written->prototypes[number].triangles.size(), outcome.layers[number].written)
                << "round " << round << " layer " << number;
    }
}

}  // namespace
}  // namespace quarnel::host
