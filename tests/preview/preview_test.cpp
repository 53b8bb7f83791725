// The preview rendered from small model files, checked by what its pixels
// show rather than against a stored picture: the background, where the model
// lands, its shades and layer colours, the caption, and the failures.
#include "preview/preview.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "preview/caption.h"
#include "preview/png_file.h"
#include "tests/preview/model_files.h"
#include "tests/preview/picture.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/write_ended_by_signal.h"

// runWith copies the parent's environment from this array into the child's.
extern char **environ;

namespace quarnel::preview_testing {
namespace {

using preview::PreviewError;
using preview::PreviewOptions;
using preview::PreviewResult;
using preview::renderPreview;

// Each test gets a fresh temporary folder. last_ keeps the result of the latest render(), so tests
// can check its layer, triangle and position counts.
class PreviewTest : public ::testing::Test {
  protected:
    std::string file(const std::string &name) const { return folder_.file(name); }

    // Returns the path written, so a test can pass the new file straight to render().
    std::string writeText(const std::string &name, const std::string &text) const {
        testing::writeBytes(file(name), text);
        return file(name);
    }

    // Renders `model` to a picture beside it and decodes it.
    Picture render(const std::string &model, const PreviewOptions &options = {}) {
        // The picture goes in the same folder as the model, so folderEntries() sees it next to the
        // model.
        const std::string picture = model + ".png";
        last_ = renderPreview(model, picture, options);
        // EXPECT rather than ASSERT, so the helper can still return a value. A failed render
        // yields an empty Picture, and the caller's own checks on it fail as well.
        EXPECT_TRUE(last_.ok()) << last_.message;
        auto decoded = decodePng(picture);
        EXPECT_TRUE(decoded.has_value()) << "no readable PNG at " << picture;
        return decoded.value_or(Picture{});
    }

    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        // Sorted so tests can compare against a literal list, whatever order the directory is
        // iterated in.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TemporaryFolder folder_;
    PreviewResult last_;
};

void expectBackgroundCorners(const Picture &picture) {
    // This checks a 2 by 2 block at each of the four corners: sixteen pixels that the model and
    // caption should never reach.
    for (const int x : {0, 1, picture.width - 2, picture.width - 1})
        for (const int y : {0, 1, picture.height - 2, picture.height - 1})
            EXPECT_TRUE(picture.isBackground(x, y)) << "pixel " << x << "," << y;
}

// Pixels of each palette entry in the model area.
std::array<int, 8> layerPixels(const Picture &picture) {
    std::array<int, 8> counts{};
    // Colours that are no layer's shade (layerOfShade gives -1), such as edges blended with the
    // background, are left out of every count.
    for (const auto &[colour, count] : modelColours(picture))
        if (const int layer = layerOfShade(colour); layer >= 0)
            counts[static_cast<std::size_t>(layer)] += count;
    return counts;
}

// The box the camera should fit `points` into, in pixels.
Box expectedBox(const Picture &picture, const std::vector<Point> &points) {
    // These bounds start at opposite extremes, so the first point replaces both.
    ViewPoint low{1e300, 1e300}, high{-1e300, -1e300};
    for (const Point &p : points) {
        const ViewPoint v = viewOf(p);
        low = {std::min(low.right, v.right), std::min(low.up, v.up)};
        high = {std::max(high.right, v.right), std::max(high.up, v.up)};
    }
    // The top-left pixel comes from the lowest right and the highest up, since up maps to smaller
    // row numbers.
    const auto topLeft = expectedPixel(picture, {low.right, high.up}, low, high);
    const auto bottomRight = expectedPixel(picture, {high.right, low.up}, low, high);
    // This turns the half-open pixel span into inclusive indices. A bottom-right x of 600.0 gives
    // 600 - 1 = 599, and 600.3 gives 600, the column that span partly covers.
    return {static_cast<int>(std::floor(topLeft[0])), static_cast<int>(std::floor(topLeft[1])),
            static_cast<int>(std::ceil(bottomRight[0])) - 1, static_cast<int>(std::ceil(bottomRight[1])) - 1};
}

void expectBoxNear(const Box &actual, const Box &expected) {
    // Each edge may differ by up to 2 pixels from the projected box.
    EXPECT_NEAR(actual.left, expected.left, 2);
    EXPECT_NEAR(actual.top, expected.top, 2);
    EXPECT_NEAR(actual.right, expected.right, 2);
    EXPECT_NEAR(actual.bottom, expected.bottom, 2);
}

TEST_F(PreviewTest, BoxFillsTheModelAreaInThreeShadesOfItsLayerColour) {
    const Point low{-1, 0, -2}, high{3, 1.5, 0.5};
    ASSERT_TRUE(exportModel(file("box.rwx"), {{box(low, high)}}));
    const Picture picture = render(file("box.rwx"));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    expectBackgroundCorners(picture);
    // A box is 6 faces of 2 triangles each over its 8 corners.
    EXPECT_EQ(last_.layers, 1u);
    EXPECT_EQ(last_.triangles, 12u);
    EXPECT_EQ(last_.positions, 8u);

    expectBoxNear(inkBox(picture, 0, modelAreaHeight(picture)), expectedBox(picture, boxCorners(low, high)));

    // The three faces the camera sees, each in one shade of layer 0's colour;
    // anti-aliased edges make the rare other colours.
    const auto colours = modelColours(picture);
    int modelPixels = 0;
    for (const auto &[colour, count] : colours) modelPixels += count;
    std::vector<Rgb> faces;
    for (const auto &[colour, count] : colours)
        if (count > modelPixels / 50) faces.push_back(colour);
    ASSERT_EQ(faces.size(), 3u);
    for (const Rgb &face : faces) EXPECT_EQ(layerOfShade(face), 0);
}

TEST_F(PreviewTest, EachLayerInItsOwnColourWhereTheCameraPutsIt) {
    // Layer 0 on the left of the picture, layer 1 on the right: the camera
    // looks from +X +Z, so -X comes out on the left.
    ASSERT_TRUE(exportModel(file("two.rwx"), {{box({-4, 0, 0}, {-2, 1, 1})}, {box({2, 0, 0}, {4, 1, 1})}}));
    const Picture picture = render(file("two.rwx"));
    expectBackgroundCorners(picture);
    const auto counts = layerPixels(picture);
    EXPECT_GT(counts[0], 1000);
    EXPECT_GT(counts[1], 1000);
    for (std::size_t layer = 2; layer < 8; ++layer) EXPECT_EQ(counts[layer], 0) << "layer " << layer;

    // Summing each layer's x coordinates and dividing by its pixel count gives the layer's mean
    // column. That mean must fall on its own side of the picture's middle.
    double sumX[2] = {0, 0};
    for (int y = 0; y < modelAreaHeight(picture); ++y)
        for (int x = 0; x < picture.width; ++x)
            if (const int layer = layerOfShade(picture.at(x, y)); layer == 0 || layer == 1) sumX[layer] += x;
    EXPECT_LT(sumX[0] / counts[0], picture.width / 2.0);
    EXPECT_GT(sumX[1] / counts[1], picture.width / 2.0);
}

TEST_F(PreviewTest, EightLayersShowEightColours) {
    std::vector<std::vector<scenarios::Patch>> layers;
    for (int layer = 0; layer < 8; ++layer)
        layers.push_back({box({layer * 2.0, 0, -layer * 2.0}, {layer * 2.0 + 1, 1, -layer * 2.0 + 1})});
    ASSERT_TRUE(exportModel(file("eight.rwx"), layers));
    const auto counts = layerPixels(render(file("eight.rwx")));
    // Every one of the eight palette entries must cover over 200 pixels.
    for (std::size_t layer = 0; layer < 8; ++layer) EXPECT_GT(counts[layer], 200) << "layer " << layer;
}

TEST_F(PreviewTest, OnlyTheLayersTheClumpInstancesAndTheFileHolds) {
    // The clump instances layers 0 and 1; the file lacks layer 0 and holds a
    // layer 2 far away that no instance names. Only layer 1 is drawn, and the
    // view fits it alone.
    const Block layer1{1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}};
    // Layer 2 lies far from layer 1. If it were drawn or fitted into the view, layer 1 would
    // shrink and the box check below would fail.
    const Block layer2{2, {{50, 50, 50}, {60, 50, 50}, {50, 60, 50}}, {{1, 2, 3}}};
    const Picture picture = render(writeText("partial.rwx", modelText({layer1, layer2}, 2)));
    EXPECT_EQ(last_.layers, 1u);
    EXPECT_EQ(last_.triangles, 1u);
    EXPECT_EQ(last_.positions, 3u);
    const auto counts = layerPixels(picture);
    EXPECT_GT(counts[1], 1000);
    EXPECT_EQ(counts[2], 0);
    expectBoxNear(inkBox(picture, 0, modelAreaHeight(picture)), expectedBox(picture, layer1.vertices));
}

TEST_F(PreviewTest, TheNearerFaceHidesTheFartherWhateverTheirOrderInTheFile) {
    // Two squares facing the eye's side, layer 1 a little nearer to it and
    // drawn after layer 0 in the file; then the other way round.
    const auto square = [](int layer, double z) {
        // A unit square in the plane at z, made of two triangles with the file's 1-based vertex
        // numbers.
        return Block{layer, {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, {{1, 2, 3}, {1, 3, 4}}};
    };
    // In both rounds layer 0 comes first in the file. With layer1Nearer, the nearer square is
    // drawn last; without it, first. So only depth can decide which square shows.
    for (const bool layer1Nearer : {true, false}) {
        const std::string model =
            writeText("depth.rwx",
                      modelText({square(0, layer1Nearer ? 0 : 0.5), square(1, layer1Nearer ? 0.5 : 0)}, 2));
        const Picture picture = render(model);
        // Where they overlap, the middle of the nearer square.
        const auto middle = expectedBox(picture, {{0, 0, 0.5}, {1, 1, 0.5}, {0, 0, 0}, {1, 1, 0}});
        const int x = (middle.left + middle.right) / 2, y = (middle.top + middle.bottom) / 2;
        EXPECT_EQ(layerOfShade(picture.at(x, y)), layer1Nearer ? 1 : 0) << "layer 1 nearer: " << layer1Nearer;
    }
}

TEST_F(PreviewTest, BothWindingsAreLitAlike) {
    // The same faces, each pair of lines starting with one winding or the
    // other: a viewer sees the same surface, and so does the picture.
    Block block{0, boxCorners({0, 0, 0}, {1, 2, 3}), {}};
    const auto &t = box({0, 0, 0}, {1, 2, 3}).triangles;
    for (std::size_t i = 0; i < t.size(); i += 3)
        block.triangles.push_back({t[i] + 1, t[i + 1] + 1, t[i + 2] + 1});
    const Picture forward = render(writeText("box.rwx", modelText({block}, 1)));
    block.reversedFirst = true;
    const Picture reversed = render(writeText("box.rwx", modelText({block}, 1)));
    EXPECT_EQ(modelColours(forward).size(), modelColours(reversed).size());
    // The whole byte buffers must be equal, not just their colour counts.
    EXPECT_EQ(forward.pixels, reversed.pixels);
}

TEST_F(PreviewTest, NoTrianglesGiveTheCaptionAndNoGeometry) {
    const struct {
        const char *name;
        // Each of the three cases yields a model with no triangles, for a different reason.
        std::string text;
    } cases[] = {
        {"a clump naming a layer the file lacks", modelText({}, 1)},
        {"an instanced layer without triangles", modelText({Block{0, {{0, 0, 0}}, {}}}, 1)},
        {"a file that ends before its clump",
         modelText({Block{0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}}}, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = render(writeText("empty.rwx", c.text));
        expectBackgroundCorners(picture);
        EXPECT_EQ(last_.triangles, 0u);
        const auto counts = layerPixels(picture);
        // No pixel of any layer's shade may appear.
        EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 0);
        // The words sit in the middle of the model area, the caption below it.
        const int area = modelAreaHeight(picture);
        // Ink must appear in the middle third of the model area's rows for the words, and in the
        // band below it for the caption.
        EXPECT_GT(inkPixels(picture, area / 3, area * 2 / 3), 200);
        EXPECT_GT(inkPixels(picture, area, picture.height), 100);
        const Box words = inkBox(picture, 0, area);
        // The words' box must lie within the middle half of the width.
        EXPECT_GT(words.left, picture.width / 4);
        EXPECT_LT(words.right, picture.width * 3 / 4);
    }
}

TEST_F(PreviewTest, CaptionSitsInTheBottomLeftAndFitsAnyName) {
    ASSERT_TRUE(exportModel(file("m.rwx"), {{box({0, 0, 0}, {1, 1, 1})}}));
    const auto captionBox = [&](const std::string &name, const PreviewOptions &options) {
        // Copies the model under the new name, because only the file name changes the caption.
        // m.rwx itself is not copied onto itself.
        if (name != "m.rwx") std::filesystem::copy_file(file("m.rwx"), file(name));
        const Picture picture = render(file(name), options);
        const int area = modelAreaHeight(picture);
        EXPECT_GT(inkPixels(picture, area, picture.height), 80) << name;
        return std::pair(inkBox(picture, area, picture.height), picture.width);
    };
    const auto [shortName, width] = captionBox("m.rwx", {});
    // With the default 800 by 600 picture, the short caption starts within 30 pixels of the left,
    // below row 560, and ends before the middle.
    EXPECT_LT(shortName.left, 30);
    EXPECT_GT(shortName.top, 560);
    EXPECT_LT(shortName.right, width / 2);
    const auto [longName, sameWidth] = captionBox("a-rather-longer-name-for-the-same-model.rwx", {});
    // The longer name must reach more than 150 pixels further right.
    EXPECT_GT(longName.right, shortName.right + 150);
    // A name wider than the picture loses its middle instead of running off.
    const auto [hugeName, narrow] = captionBox(std::string(200, 'w') + ".rwx", {320, 240});
    // 200 'w's in a 320-pixel-wide picture must still end at least 3 pixels short of the right
    // edge.
    EXPECT_LT(hugeName.right, narrow - 3);
}

TEST(CaptionText, CountsWithGroupsAndSingulars) {
    using preview::CaptionFacts;
    // The expected strings show thousands grouped with commas, singular nouns for a count of 1,
    // and an extra part when the last field is true.
    EXPECT_EQ(preview::captionText(CaptionFacts{"x", 1, 1, 1, false}, "m.rwx"),
              "m.rwx \u00B7 1 layer \u00B7 1 triangle \u00B7 1 position");
    EXPECT_EQ(preview::captionText(CaptionFacts{"x", 8, 53328, 19999, false}, "big.rwx"),
              "big.rwx \u00B7 8 layers \u00B7 53,328 triangles \u00B7 19,999 positions");
    EXPECT_EQ(
        preview::captionText(CaptionFacts{"x", 0, 0, 0, true}, "cut.rwx"),
        "cut.rwx \u00B7 0 layers \u00B7 0 triangles \u00B7 0 positions \u00B7 file ends before its clump");
}

TEST_F(PreviewTest, ModelsOfAnyShapeStayWithinTheirProjectedBounds) {
    // Triangles scattered at random over boxes of random proportions and
    // places, far from the origin too.
    std::mt19937 random(12);
    for (int round = 0; round < 6; ++round) {
        // Sizes range from 0.01 to 100 per axis, so a box can be 10,000 times longer on one axis
        // than on another.
        std::uniform_real_distribution<double> offset(-1e4, 1e4), size(0.01, 100), unit(0, 1);
        const Point centre{offset(random), offset(random), offset(random)};
        const Point extent{size(random), size(random), size(random)};
        Block block{0, {}, {}};
        for (int t = 0; t < 20; ++t) {
            for (int k = 0; k < 3; ++k)
                block.vertices.push_back({centre[0] + extent[0] * unit(random),
                                          centre[1] + extent[1] * unit(random),
                                          centre[2] + extent[2] * unit(random)});
            // Each triangle uses its own three vertices, numbered from 1.
            block.triangles.push_back({3 * t + 1, 3 * t + 2, 3 * t + 3});
        }
        // The file's four decimals are what is drawn.
        for (Point &v : block.vertices)
            for (double &c : v) c = std::round(c * 1e4) / 1e4;
        SCOPED_TRACE("round " + std::to_string(round));
        const Picture picture = render(writeText("random.rwx", modelText({block}, 1)), {400, 300});
        expectBackgroundCorners(picture);
        // A sharp corner of a sliver may cover no sample of its last pixels,
        // so the drawing may fall a little short of the box, never beyond.
        const Box drawn = inkBox(picture, 0, modelAreaHeight(picture)),
                  expected = expectedBox(picture, block.vertices);
        // The drawing may exceed the expected box by at most 1 pixel on each side.
        EXPECT_GE(drawn.left, expected.left - 1);
        EXPECT_GE(drawn.top, expected.top - 1);
        EXPECT_LE(drawn.right, expected.right + 1);
        EXPECT_LE(drawn.bottom, expected.bottom + 1);
        // The drawing must still span over nine tenths of the expected size: over 270 pixels for a
        // box 300 wide.
        EXPECT_GT(drawn.right - drawn.left, (expected.right - expected.left) * 9 / 10);
        EXPECT_GT(drawn.bottom - drawn.top, (expected.bottom - expected.top) * 9 / 10);
    }
}

TEST(PreviewSize, ParsesWidthByHeightWithinLimits) {
    const struct {
        const char *text;
        // A width of 0 marks text that parseSize must refuse.
        int width, height;  // 0: refused
    } cases[] = {
        {"800x600", 800, 600},   {"64X64", 64, 64},  {"4096x4096", 4096, 4096},
        {"0800x0600", 800, 600}, {"63x600", 0, 0},   {"800x4097", 0, 0},
        {"800", 0, 0},           {"x600", 0, 0},     {"800x", 0, 0},
        {"-800x600", 0, 0},      {"+800x600", 0, 0}, {"800x-600", 0, 0},
        {"800x600x2", 0, 0},     {" 800x600", 0, 0}, {"800 x 600", 0, 0},
        {"800x600 ", 0, 0},      {"", 0, 0},         {"99999999999x600", 0, 0},
        {"1e3x600", 0, 0},       {"800*600", 0, 0},
    };
    for (const auto &c : cases) {
        std::string error;
        const auto size = preview::parseSize(c.text, &error);
        if (c.width == 0) {
            EXPECT_FALSE(size.has_value()) << c.text;
            // Every refusal must quote the text it refused.
            EXPECT_NE(error.find(c.text), std::string::npos) << "the message names the text: " << error;
        } else {
            ASSERT_TRUE(size.has_value()) << c.text << ": " << error;
            EXPECT_EQ(size->width, c.width) << c.text;
            EXPECT_EQ(size->height, c.height) << c.text;
        }
    }
}

TEST_F(PreviewTest, PictureHasTheRequestedSize) {
    ASSERT_TRUE(exportModel(file("m.rwx"), {{box({0, 0, 0}, {2, 1, 1})}}));
    for (const PreviewOptions size :
         {PreviewOptions{320, 200}, PreviewOptions{64, 64}, PreviewOptions{300, 900}}) {
        const Picture picture = render(file("m.rwx"), size);
        EXPECT_EQ(picture.width, size.width);
        EXPECT_EQ(picture.height, size.height);
        expectBackgroundCorners(picture);
        expectBoxNear(inkBox(picture, 0, modelAreaHeight(picture)),
                      expectedBox(picture, boxCorners({0, 0, 0}, {2, 1, 1})));
    }
    // A zero width and a height of 5000 must both be refused as badSize before any file appears.
    for (const PreviewOptions size : {PreviewOptions{0, 600}, PreviewOptions{800, 5000}}) {
        const PreviewResult result = renderPreview(file("m.rwx"), file("bad.png"), size);
        EXPECT_EQ(result.error, PreviewError::badSize);
        EXPECT_FALSE(std::filesystem::exists(file("bad.png")));
    }
}

TEST_F(PreviewTest, FailuresSayWhatAndLeaveNoFileBehind) {
    ASSERT_TRUE(exportModel(file("m.rwx"), {{box({0, 0, 0}, {1, 1, 1})}}));
    // The model's bytes are kept so the end of the test can show that no failure changed them.
    const std::string model = testing::readBytes(file("m.rwx"));
    // The first half of a valid export followed by junk must fail to read, and the message must
    // quote the offending line.
    writeText("broken.rwx", model.substr(0, model.size() / 2) + "garbage\r\n");
    // A file already at a picture path, holding known text, must survive untouched.
    testing::writeBytes(file("kept.png"), "what was here");
    // A directory named like a picture makes the write fail.
    std::filesystem::create_directory(file("folder.png"));

    const struct {
        const char *name;
        std::string model, picture;
        PreviewError error;
        const char *inMessage;
    } cases[] = {
        {"missing model", file("none.rwx"), file("none.png"), PreviewError::cannotReadModel, "No such file"},
        {"model is a folder", folder_.path(), file("dir.png"), PreviewError::cannotReadModel, "directory"},
        {"not a model file", file("broken.rwx"), file("broken.png"), PreviewError::cannotReadModel, "line "},
        {"picture in a missing folder", file("m.rwx"), file("no/such/p.png"),
         PreviewError::cannotWritePicture, "No such file"},
        {"picture path is a folder", file("m.rwx"), file("folder.png"), PreviewError::cannotWritePicture,
         "directory"},
        {"picture path is the model", file("m.rwx"), file("./m.rwx"), PreviewError::cannotWritePicture,
         "model file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewResult result = renderPreview(c.model, c.picture);
        EXPECT_EQ(result.error, c.error);
        EXPECT_NE(result.message.find(c.inMessage), std::string::npos) << result.message;
    }
    // After every failure, the model and kept.png hold their old bytes. The folder holds only the
    // four entries made above: no picture, and no file of any other name.
    EXPECT_EQ(testing::readBytes(file("m.rwx")), model);
    EXPECT_EQ(testing::readBytes(file("kept.png")), "what was here");
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"broken.rwx", "folder.png", "kept.png", "m.rwx"}));
}

TEST_F(PreviewTest, ASignalThatEndsTheProgramDuringTheWriteLeavesNoTemporaryFile) {
    preview::Image noise{320, 240, {}};
    std::mt19937 random(7);
    // Each byte takes the low 8 bits of a draw from a fixed seed.
    for (int i = 0; i < noise.width * noise.height * 3; ++i) noise.pixels.push_back(random() & 0xff);
    const int status = quarnel::testing::writeEndedBySignal([&] {
        std::string error;
        preview::writePng(noise, file("noise.png"), &error);
    });
    // The child must have ended by SIGTERM. The empty folder then shows that neither noise.png nor
    // any other file is left.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(folderEntries(), std::vector<std::string>{});
}

// Runs a program with one more environment variable; returns its exit code
// and what it wrote to stderr.
std::pair<int, std::string> runWith(const std::vector<std::string> &arguments, const std::string &variable) {
    std::vector<char *> argv;
    // posix_spawn takes non-const pointers. The strings outlive the spawn, so their c_str()
    // pointers stay valid.
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    // The child gets everything in this process's environment, plus the one variable appended
    // after it.
    for (char **e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {-1, "no pipe"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr becomes the pipe's write end, and the child closes the read end it
    // inherits.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    // argv[0] is used as a path, with no PATH search.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end. Otherwise read() would never see end of file and
    // would block after the child exits.
    close(pipeEnds[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    // A failed spawn is reported only after the pipe is drained and closed. With no child holding
    // the write end, read() returns 0 at once.
    if (spawned != 0) return {-1, "cannot start " + arguments[0]};
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports -1 instead of an exit code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(PreviewTest, RendererThatCannotStartIsAClearFailure) {
    // No EGL vendor library to be found: as on a machine without Mesa's EGL.
    ASSERT_TRUE(exportModel(file("m.rwx"), {{box({0, 0, 0}, {1, 1, 1})}}));
    // Pointing the EGL vendor list at a file that does not exist leaves the renderer unable to
    // start.
    const auto [code, message] = runWith({QUARNEL_PREVIEW_RENDER, file("m.rwx"), file("m.png")},
                                         "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json");
    // 5 is the tool's exit code for an unavailable renderer. The folder must hold no picture
    // afterwards.
    EXPECT_EQ(code, 5) << message;
    EXPECT_NE(message.find("cannot render a preview"), std::string::npos) << message;
    EXPECT_NE(message.find("EGL"), std::string::npos) << message;
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"m.rwx"});
}

}  // namespace
}  // namespace quarnel::preview_testing
