#include "tests/scenarios/scenarios.h"

#include <cstring>
#include <limits>
#include <utility>

namespace quarnel::scenarios {

Run::Run(const ModuleApi &api, std::string folder) : api_(api), folder_(std::move(folder)) {}

std::string Run::path(const std::string &fileName) const { return folder_ + "/" + fileName; }

std::int32_t Run::beginExport(const std::string &fileName) { return beginExportAt(path(fileName)); }

std::int32_t Run::beginExportAt(const std::string &filePath) { return api_.beginExport(filePath.c_str()); }

void Run::beginLayer(std::int32_t layer, std::int32_t value) { api_.beginLayer(layer, value); }

void Run::exportPatch(const Patch &patch) {
    PatchRecord record;
    // The bytes the module must not read get a pattern, not zeros.
    std::memset(&record, 0xA5, sizeof record);
    record.hostValue = patch.hostValue;
    record.triangleCount = patch.triangleCount >= 0 ? patch.triangleCount
                                                    : static_cast<std::int32_t>(patch.triangles.size() / 3);
    record.vertices = patch.vertices.data();
    record.triangles = patch.triangles.data();
    api_.exportPatch(&record);
}

std::int32_t Run::endLayer() { return api_.endLayer(); }

std::int32_t Run::endExport() { return api_.endExport(); }

void Run::layer(std::int32_t number, const std::vector<Patch> &patches, std::int32_t value) {
    beginLayer(number, value);
    for (std::int32_t expected : {0, 0, 1}) {
        for (const Patch &patch : patches) exportPatch(patch);
        expectEqual(endLayer(), expected, "MREndLayer of layer " + std::to_string(number));
    }
}

void Run::expectEqual(std::int64_t actual, std::int64_t expected, const std::string &what) {
    if (actual != expected)
        failures_.push_back(what + ": got " + std::to_string(actual) + ", expected " +
                            std::to_string(expected));
}

Patch unitSquare() { return Patch{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}}; }

Patch grid(int cols, int rows, float x0, float y0, float z) {
    Patch patch;
    for (int row = 0; row <= rows; ++row)
        for (int col = 0; col <= cols; ++col)
            patch.vertices.insert(patch.vertices.end(),
                                  {x0 + static_cast<float>(col), y0 + static_cast<float>(row), z});
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const std::int32_t a = row * (cols + 1) + col, b = a + 1, c = a + cols + 1, d = c + 1;
            patch.triangles.insert(patch.triangles.end(), {a, b, d, a, d, c});
        }
    }
    return patch;
}

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Patch triangleAt(float x, float y, float z) { return Patch{{x, y, z, x + 1, y, z, x, y + 1, z}, {0, 1, 2}}; }

void noLayer(Run &run) {
    run.expectEqual(run.beginExport("no-layer.rwx"), 1, "MRBeginExport");
    run.expectEqual(run.endExport(), 0, "MREndExport");
    // A second export in the same load writes the same bytes.
    run.expectEqual(run.beginExport("no-layer-again.rwx"), 1, "second MRBeginExport");
    run.expectEqual(run.endExport(), 0, "second MREndExport");
}

void completeFile(Run &run) {
    run.expectEqual(run.beginExport("complete-file.rwx"), 1, "MRBeginExport");
    run.layer(0, {unitSquare()});
    run.expectEqual(run.endExport(), 0, "MREndExport");
}

void twoLayers(Run &run) {
    run.expectEqual(run.beginExport("two-layers.rwx"), 1, "MRBeginExport");
    run.layer(0, {unitSquare()});
    run.layer(1, {triangleAt(5, 5, 5)});
    run.expectEqual(run.endExport(), 0, "MREndExport");
}

// Layers share positions with earlier layers and among their patches; an
// empty layer re-lists what came before; lastLayer follows the layer begun
// last (3, then an empty layer 2), so the clump instances layers 0 to 2.
void severalLayers(Run &run) {
    run.expectEqual(run.beginExport("several-layers.rwx"), 1, "MRBeginExport");
    run.layer(0, {grid(2, 1, 0, 0, 0)});
    run.layer(1, {grid(1, 1, 1, 0, 0), triangleAt(0, 0, 0)}, 77);
    run.layer(3, {triangleAt(-2, -2, 0.5f)});
    run.layer(2, {});
    run.expectEqual(run.endExport(), 0, "MREndExport");
}

// Each export starts its vertex numbers from 1; lastLayer carries over into
// an export that begins no layer.
void severalExports(Run &run) {
    run.expectEqual(run.beginExport("several-exports-1.rwx"), 1, "first MRBeginExport");
    run.layer(0, {unitSquare()});
    run.layer(1, {triangleAt(2, 0, 0)});
    run.expectEqual(run.endExport(), 0, "first MREndExport");
    run.expectEqual(run.beginExport("several-exports-2.rwx"), 1, "second MRBeginExport");
    run.layer(0, {triangleAt(2, 0, 0)});
    run.expectEqual(run.endExport(), 0, "second MREndExport");
    run.expectEqual(run.beginExport("several-exports-3.rwx"), 1, "third MRBeginExport");
    run.expectEqual(run.endExport(), 0, "third MREndExport");
    // An existing file is emptied and receives the new model.
    run.expectEqual(run.beginExport("several-exports-1.rwx"), 1, "export over an existing file");
    run.layer(0, {triangleAt(9, 9, 9)});
    run.expectEqual(run.endExport(), 0, "MREndExport over an existing file");
}

// Degenerate triangles write no lines but weld their positions; a repeated
// triangle is written twice; plus and minus zero weld; positions that differ
// beyond the fourth decimal stay apart; the value handed to MRBeginLayer and
// the patch's host value change nothing.
void degenerateAndShared(Run &run) {
    Patch patch{{0, 0, 0, 1, 0, 0, 0, 1, 0, -0.0f, 0, -0.0f, 1.00001f, 0, 0, 1, 0, 0},
                {0, 1, 2, 3, 1, 2, 0, 3, 1, 0, 0, 0, 0, 4, 2, 5, 2, 0, 0, 1, 2}};
    patch.hostValue = 12345;
    Patch empty{{}, {}};
    Patch negativeCount{{}, {}};
    negativeCount.triangleCount = -5;
    run.expectEqual(run.beginExport("degenerate-and-shared.rwx"), 1, "MRBeginExport");
    run.layer(0, {empty, patch, negativeCount}, -1);
    run.expectEqual(run.endExport(), 0, "MREndExport");
}

Patch positionsPatch(const std::vector<float> &coordinates) {
    Patch patch;
    for (std::size_t i = 0; i + 2 < coordinates.size(); i += 3) {
        const float x = coordinates[i], y = coordinates[i + 1], z = coordinates[i + 2];
        const auto base = static_cast<std::int32_t>(patch.vertices.size() / 3);
        patch.vertices.insert(patch.vertices.end(), {x, y, z, x, y, z + 1, x, y, z + 2});
        patch.triangles.insert(patch.triangles.end(), {base, base + 1, base + 2});
    }
    return patch;
}

// Halfway cases go away from zero; the stored float decides, not the
// decimal it approximates; huge values have no exponent.
void numberFormats(Run &run) {
    run.expectEqual(run.beginExport("number-formats.rwx"), 1, "MRBeginExport");
    run.layer(0, {positionsPatch({0.03125f, -0.03125f, 0.15625f,    //
                                  1.03125f, -0.00001f, 0.00005f,    //
                                  9.99995f, 16777216.0f, 1e20f,     //
                                  -1e20f, 3.4028235e38f, -0.0f,     //
                                  1.4e-45f, -1.4e-45f, 123.45675f,  //
                                  0.99995f, -0.99995f, 2.5e-5f})});
    run.expectEqual(run.endExport(), 0, "MREndExport");
}

// Up to the capacity the layer is whole; the 6667th triangle is left out and
// the export reports -1, with the rest of the file intact.
void layerCapacity(Run &run) {
    run.expectEqual(run.beginExport("layer-capacity-full.rwx"), 1, "MRBeginExport");
    run.layer(0, {grid(101, 33, 0, 0, 0)});  // 6666 triangles
    run.expectEqual(run.endExport(), 0, "MREndExport of a full layer");
    run.expectEqual(run.beginExport("layer-capacity-over.rwx"), 1, "MRBeginExport");
    run.layer(0, {grid(101, 33, 0, 0, 0), triangleAt(500, 500, 500)});
    run.layer(1, {triangleAt(600, 600, 600)});
    run.expectEqual(run.endExport(), -1, "MREndExport with a triangle over capacity");
}

// 19999 distinct positions fit; the first new position after that gets no
// vertex, its triangle is not written, and the export reports -1.
void positionCapacity(Run &run) {
    Patch points;  // 6666 triangles, each over three new positions: 19998
    for (std::int32_t t = 0; t < 6666; ++t) {
        const auto x = static_cast<float>(t);
        points.vertices.insert(points.vertices.end(), {x, 0, 0, x, 1, 0, x, 0, 1});
        points.triangles.insert(points.triangles.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    run.expectEqual(run.beginExport("position-capacity-full.rwx"), 1, "MRBeginExport");
    run.layer(0, {points});
    run.layer(1, {Patch{{0, 0, 0, 1, 0, 0, -7, -7, -7}, {0, 1, 2}}});  // the 19999th
    run.expectEqual(run.endExport(), 0, "MREndExport at 19999 positions");
    run.expectEqual(run.beginExport("position-capacity-over.rwx"), 1, "MRBeginExport");
    run.layer(0, {points});
    // Two new positions where one fits: the first is added, the triangle is
    // not written; a later triangle over known positions still is.
    run.layer(1, {Patch{{0, 0, 0, -7, -7, -7, -8, -8, -8, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 3, 4, 1, 3, 4}}});
    run.expectEqual(run.endExport(), -1, "MREndExport over 19999 positions");
}

// Layers numbered outside 0 to 7 leave nothing in the file; with triangles
// the export is incomplete.
void outOfRangeLayers(Run &run) {
    run.expectEqual(run.beginExport("out-of-range-empty.rwx"), 1, "MRBeginExport");
    run.layer(0, {unitSquare()});
    run.layer(8, {});
    run.layer(-1, {Patch{{}, {}}});
    run.expectEqual(run.endExport(), 0, "MREndExport with empty left-out layers");
    run.expectEqual(run.beginExport("out-of-range-triangles.rwx"), 1, "MRBeginExport");
    run.layer(1, {unitSquare()});
    run.layer(8, {triangleAt(3, 3, 3)});
    run.expectEqual(run.endLayer(), 1, "MREndLayer again after a left-out layer");
    run.layer(static_cast<std::int32_t>(0x80000000u), {triangleAt(4, 4, 4)});
    run.layer(2, {triangleAt(5, 5, 5)});
    run.expectEqual(run.endExport(), -1, "MREndExport with triangles in a left-out layer");
}

// A triangle with a corner that is not finite is left out.
void nonFinite(Run &run) {
    Patch patch{{0, 0, 0, 1, 0, 0, 0, 1, 0, kNaN, 0, 0, 0, kInfinity, 0, 0, 0, -kInfinity},
                {0, 1, 2, 0, 1, 3, 4, 1, 2, 5, 0, 1, 2, 1, 0}};
    run.expectEqual(run.beginExport("non-finite.rwx"), 1, "MRBeginExport");
    run.layer(0, {patch});
    run.expectEqual(run.endExport(), -1, "MREndExport with non-finite corners");
}

// Calls outside the usual order, each as the module defines it.
void outOfOrder(Run &run) {
    run.expectEqual(run.beginExport("out-of-order-1.rwx"), 1, "MRBeginExport");
    // Fresh load: the pass counter starts at the first pass, so patches
    // before any MRBeginLayer are collected and written without an opening
    // line.
    run.exportPatch(unitSquare());
    run.expectEqual(run.endLayer(), 0, "first early MREndLayer");
    run.expectEqual(run.endLayer(), 0, "second early MREndLayer");
    run.expectEqual(run.endLayer(), 1, "third early MREndLayer");
    run.expectEqual(run.endLayer(), 1, "MREndLayer after 1: closes again");
    run.exportPatch(triangleAt(7, 7, 7));  // ignored: third pass
    // A new layer before the previous one's third MREndLayer.
    run.beginLayer(0);
    run.exportPatch(triangleAt(1, 1, 1));
    run.expectEqual(run.endLayer(), 0, "first pass of an abandoned layer");
    run.layer(1, {triangleAt(2, 2, 2)});
    run.expectEqual(run.endExport(), 0, "MREndExport");
    // The next export starts in the third pass left by the last layer:
    // early patches are ignored, an early MREndLayer closes and returns 1.
    run.expectEqual(run.beginExport("out-of-order-2.rwx"), 1, "second MRBeginExport");
    run.exportPatch(unitSquare());
    run.expectEqual(run.endLayer(), 1, "early MREndLayer in a later export");
    run.layer(0, {triangleAt(3, 3, 3)});
    run.expectEqual(run.endExport(), 0, "second MREndExport");
}

// Calls with no file open write nothing and crash nothing; MREndExport then
// reports -1.
void noOpenFile(Run &run) {
    run.layer(0, {unitSquare()});
    run.expectEqual(run.endExport(), -1, "MREndExport before any MRBeginExport");
    run.expectEqual(run.beginExportAt(run.path("missing-folder/model.rwx")), 0,
                    "MRBeginExport in a missing folder");
    run.layer(1, {unitSquare()});
    run.expectEqual(run.endExport(), -1, "MREndExport after a failed MRBeginExport");
    run.expectEqual(run.beginExport("no-open-file.rwx"), 1, "MRBeginExport");
    run.layer(0, {triangleAt(1, 2, 3)});
    run.expectEqual(run.endExport(), 0, "MREndExport");
    run.expectEqual(run.endExport(), -1, "second MREndExport");
    run.layer(0, {unitSquare()});
    run.expectEqual(run.endExport(), -1, "third MREndExport");
}

// MRBeginExport while a file is open writes that file out as it stands.
void beginWhileOpen(Run &run) {
    run.expectEqual(run.beginExport("begin-while-open-1.rwx"), 1, "first MRBeginExport");
    run.layer(0, {unitSquare()});
    run.expectEqual(run.beginExport("begin-while-open-2.rwx"), 1, "MRBeginExport while open");
    run.layer(0, {triangleAt(1, 1, 1)});
    run.expectEqual(run.endExport(), 0, "MREndExport");
}

}  // namespace

const std::vector<Scenario> &allScenarios() {
    static const std::vector<Scenario> scenarios{
        {"no-layer", noLayer},
        {"complete-file", completeFile},
        {"two-layers", twoLayers},
        {"several-layers", severalLayers},
        {"several-exports", severalExports},
        {"degenerate-and-shared", degenerateAndShared},
        {"number-formats", numberFormats},
        {"layer-capacity", layerCapacity},
        {"position-capacity", positionCapacity},
        {"out-of-range-layers", outOfRangeLayers},
        {"non-finite", nonFinite},
        {"out-of-order", outOfOrder},
        {"no-open-file", noOpenFile},
        {"begin-while-open", beginWhileOpen},
    };
    return scenarios;
}

}  // namespace quarnel::scenarios
