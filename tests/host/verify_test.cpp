// --verify on files the real module wrote from made-up models, as written
// and after tampering with them.
#include "host/verify.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include "host/exact_rounding.h"
#include "host/export_driver.h"
#include "host/module_loader.h"
#include "reader/rwx_reader.h"
#include "tests/host/made_up_models.h"

namespace quarnel::host {
namespace {

using testing::planOf;
using testing::TriangleCorners;

// kFirst and kSecond share the corners (1,0,0) and (0,1,0), so a welded pair has four distinct
// positions.
const TriangleCorners kFirst = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
const TriangleCorners kSecond = {{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
// 2.25 and a negative zero give the four-decimal text something beyond whole numbers.
const TriangleCorners kThird = {{{0, 0, 2}, {1, 0, 2.25f}, {0, 1, -0.0f}}};
// Its first two corners coincide, so the triangle has no area.
const TriangleCorners kFlat = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}};

class Verify : public ::testing::Test {
  protected:
    // Every test needs the real module, so a failed load stops the test with the loader's message.
    void SetUp() override { ASSERT_TRUE(module_) << error_; }

    // Runs the module over the plan as handed over with the module's capacities and checks how the
    // export ended. It returns the written file's bytes, or an empty string when the file cannot
    // be read.
    std::string exportBytes(const LayerPlan &plan, ExportResult expected = ExportResult::complete) {
        // CTest runs tests as separate processes at once: a file per process.
        const std::string path = ::testing::TempDir() + "verify-" + std::to_string(getpid()) + ".rwx";
        EXPECT_EQ(runExport(module_->descriptor(), handOver(plan, moduleCapacities()), path), expected);
        return reader::readFile(path).value_or("");
    }

    std::string error_;
    // Loaded from QUARNEL_MODULE_PATH when the fixture is built, before SetUp checks it.
    std::optional<LoadedModule> module_ = LoadedModule::load(QUARNEL_MODULE_PATH, &error_);
};

// Puts each difference on a line of its own, for failure messages and substring searches.
std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    return text;
}

TEST_F(Verify, AcceptsTheModulesOwnExport) {
    Scene scene;
    // The empty middle layer and the repeated kFirst make the verifier cope with a layer of no
    // triangles and with a duplicate.
    const LayerPlan plan = planOf(scene, {{kFirst, kSecond, kFlat, kFirst}, {}, {kThird}});
    const VerifyReport report =
        verifyExport(handOver(plan, moduleCapacities()), moduleCapacities(), exportBytes(plan));
    EXPECT_TRUE(report.ok) << joined(report.differences);
    EXPECT_EQ(report.trianglesFound, 4u);  // the repeated triangle twice, the flat one never
}

struct Tampering {
    const char *name;
    std::string from, to;  // the first occurrence of `from` becomes `to`
    // A text that must appear somewhere among the report's differences.
    const char *difference;
};

TEST_F(Verify, ReportsWhatTheFileLacksOrHoldsBesides) {
    Scene scene;
    const LayerPlan plan = planOf(scene, {{kFirst, kSecond}, {kThird}});
    const std::string bytes = exportBytes(plan);
    const Tampering cases[] = {
        {"a triangle pair gone", "\t\tTriangle\t2\t4\t3\r\n\t\tTriangle\t3\t4\t2\r\n", "",
         "layer 0 lacks 1 of"},
        {"a stray triangle pair", "\tprotoend\r\n",
         "\t\tTriangle\t1\t2\t4\r\n\t\tTriangle\t4\t2\t1\r\n\tprotoend\r\n", "stray triangle"},
        {"a coordinate changed", "\t\tVertex\t1.0000\t1.0000", "\t\tVertex\t1.0001\t1.0000",
         "layer 0 vertex 4 is (1.0001 1.0000 0.0000)"},
        {"a vertex gone", "\t\tVertex\t1.0000\t1.0000\t0.0000\r\n\t\tTriangle", "\t\tTriangle",
         "vertex number out of range"},
        {"a layer gone", "\tprotobegin layer1", "\tprotobegin layer0", "block 2 is not layer 1"},
        {"the closing block gone", "\tclumpbegin", "", "does not read"},
        {"cut short", "\tclumpbegin\r\n", "", "ends before its closing block"},
    };
    for (const Tampering &c : cases) {
        std::string tampered = bytes;
        const std::size_t at = tampered.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        tampered.replace(at, c.from.size(), c.to);
        // Here the replacement has already removed the clump line, and the resize drops everything
        // from that point on, so the file stops before its closing block.
        if (std::string_view(c.name) == "cut short") tampered.resize(at);
        const VerifyReport report =
            verifyExport(handOver(plan, moduleCapacities()), moduleCapacities(), tampered);
        EXPECT_FALSE(report.ok) << c.name;
        EXPECT_NE(joined(report.differences).find(c.difference), std::string::npos)
            << c.name << ":\n"
            << joined(report.differences);
    }
}

TEST_F(Verify, ReportsWhatTheModuleLeftOut) {
    Scene scene;
    const TriangleCorners notANumber = {
        {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::quiet_NaN(), 0}}};
    // Nine layers of one kFirst each, while the file is expected to lack layer 8: the eight found
    // triangles are one from each of layers 0 to 7.
    std::vector<std::vector<TriangleCorners>> layers(9, {kFirst});
    // Layer 0 also gets a triangle with a NaN coordinate, which the report must count as
    // non-finite, not as found.
    layers[0].push_back(notANumber);
    const LayerPlan plan = planOf(scene, layers);
    const VerifyReport report =
        verifyExport(handOver(plan, moduleCapacities()), moduleCapacities(), exportBytes(plan));
    EXPECT_FALSE(report.ok);
    const std::string text = joined(report.differences);
    EXPECT_NE(text.find("layer 8 is not in the file"), std::string::npos) << text;
    EXPECT_NE(text.find("1 triangle has a coordinate that is not a finite number"), std::string::npos)
        << text;
    EXPECT_EQ(report.trianglesFound, 8u);
}

// Expected texts worked out by hand in exact fractions: each float's exact
// value, rounded to 17 significant digits and then to four decimals.
TEST(ExactRounding, AcceptsOnlyThePromisedText) {
    // promised tells whether isFourDecimalRounding must accept text as the four-decimal form of
    // value.
    const struct {
        float value;
        const char *text;
        bool promised;
    } cases[] = {
        {0x1p-1f, "0.5000", true},
        {0x1p-5f, "0.0313", true},  // 0.03125 exactly: halves go away from zero
        {0x1p-5f, "0.0312", false},
        {-0x1p-5f, "-0.0313", true},
        {0x1.000346p+0f, "1.0000", true},  // 1.00004994...: below the halfway point
        {0x1.000346p+0f, "1.0001", false},
        {0x1.a36e2ep-15f, "0.0000", true},  // 0.0000499999987...
        {0x1.a36e2ep-15f, "0.0001", false},
        {-0x1.4f8b58p-15f, "-0.0000", true},  // a negative value that rounds to zero keeps its sign
        {-0x1.4f8b58p-15f, "0.0000", false},
        {-0.0f, "0.0000", true},
        {-0.0f, "-0.0000", false},
        {0x1.566666p+1f, "2.6750", true},  // 2.67499995...: the 17 digits hold it
        {0x1.566666p+1f, "2.6749", false},
        {-0x1.edd3b6p+6f, "-123.4567", true},
        {0x1.5af1d8p+66f, "100000002004087730000.0000", true},  // digits past the 17th are 0
        {0x1.5af1d8p+66f, "100000002004087734272.0000", false},
        {0x1.fffffep+127f, "340282346638528860000000000000000000000.0000", true},
        {0x1p-149f, "0.0000", true},
        {0x1p-1f, "0.500", false},
        {0x1p-1f, "00.5000", false},
        {0x1p-1f, "+0.5000", false},
        {0x1p-1f, "0,5000", false},
        {0x1p-1f, "5.0000e-1", false},
        {0x1p-1f, ".5000", false},
    };
    // Each case checks one float against one text; the rejected texts include too few decimals, an
    // extra leading zero, a plus sign, a comma, exponent form and a missing integer digit.
    for (const auto &c : cases)
        EXPECT_EQ(isFourDecimalRounding(c.value, c.text), c.promised)
            << std::hexfloat << c.value << " " << c.text;
}

}  // namespace
}  // namespace quarnel::host
