// The built quarnel-export run as a process, as a person runs it: on real
// models that no one here wrote (Debian's assimp-testmodels), on every kind
// of bad input, output and module, and on models past the module's
// capacities.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr together
};

std::string quoted(const std::string &text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string model(const std::string &relative) { return std::string(QUARNEL_ASSIMP_MODELS) + "/" + relative; }

std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExportTool : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarnel-export-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string file(const std::string &name) const { return folder_ + "/" + name; }

    // Runs the tool in the test's folder with already quoted arguments.
    ToolRun run(const std::string &arguments) const {
        const std::string command =
            "cd " + quoted(folder_) + " && " + quoted(QUARNEL_EXPORT_TOOL) + " " + arguments + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return {-1, "popen failed"};
        std::string output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        const int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    std::string folder_;
};

#define EXPECT_CONTAINS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)

struct RealModel {
    const char *path;
    const char *layers;
    const char *expectedLayers;     // the summary's layers line
    const char *expectedTriangles;  // the summary's triangles line
};

TEST_F(ExportTool, ExportsAndVerifiesRealModels) {
    const RealModel models[] = {
        {"OBJ/spider.obj", "pack", "layers      1 (--layers pack)", "1368 in the model, 1312 written"},
        {"OBJ/regr_3429812.obj", "groups", "layers      3 (--layers groups)", "4 in the model, 4 written"},
        {"STL/Spider_ascii.stl", "pack", "layers      1 (--layers pack)", "1368 in the model, 1312 written"},
        {"STL/triangle_with_two_solids.stl", "groups", "layers      2", "2 in the model, 2 written"},
        {"PLY/Wuson.ply", "single", "layers      1 (--layers single)", "3732 in the model, 3732 written"},
        {"PLY/cube_binary.ply", "pack", "layers      1", "12 in the model, 12 written"},
        {"3DS/cubes_with_alpha.3DS", "groups", "layers      5 (--layers groups)",
         "60 in the model, 60 written"},
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "pack", "layers      1", "12 in the model, 12 written"},
        // One mesh of 17664 triangles, split over three layers.
        {"AC/SphereWithLight.ac", "pack", "layers      3 (--layers pack)",
         "17664 in the model, 17664 written"},
    };
    for (const RealModel &m : models) {
        const ToolRun result = run(quoted(model(m.path)) + " -o out.rwx --verify --layers " + m.layers);
        EXPECT_EQ(result.exitCode, 0) << m.path << "\n" << result.output;
        EXPECT_CONTAINS(result.output, m.expectedLayers);
        EXPECT_CONTAINS(result.output, m.expectedTriangles);
        EXPECT_CONTAINS(result.output, "module      RenderWare (rwx), extension .rwx");
        EXPECT_CONTAINS(result.output, "verified    ok");
        EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
    }
}

std::string fixture(const std::string &name) { return std::string(QUARNEL_HOST_FIXTURES) + "/" + name; }

TEST_F(ExportTool, WritesTheExpectedBytes) {
    const struct {
        std::string model;
        const char *options, *expected;
    } cases[] = {
        {model("OBJ/box.obj"), "", "box-obj.rwx"},
        {model("STL/triangle_with_two_solids.stl"), "--layers groups", "two-solids-stl-groups.rwx"},
        // One triangle placed twice: under a translated node's scaled child,
        // and as it stands; the file's Z-up axes are turned to Y-up.
        {fixture("nested-transforms.dae"), "--layers groups", "nested-transforms-dae-groups.rwx"},
    };
    for (const auto &c : cases) {
        const ToolRun result = run(quoted(c.model) + " -o out.rwx " + c.options);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(readBytes(file("out.rwx")), readBytes(fixture(c.expected))) << c.model;
    }
}

TEST_F(ExportTool, NamesTheOutputAfterTheInputWithTheModulesExtension) {
    const ToolRun result = run(quoted(model("OBJ/box.obj")) + " --quiet");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readBytes(file("box.rwx")), readBytes(fixture("box-obj.rwx")));
}

TEST_F(ExportTool, HelpListsTheOptionsAndExitCodes) {
    const ToolRun result = run("--help");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_CONTAINS(result.output, "usage: quarnel-export INPUT");
    EXPECT_CONTAINS(result.output, "--layers MODE");
    EXPECT_CONTAINS(result.output, "exit codes:");
}

struct BadRun {
    const char *name;
    std::string arguments;
    int exitCode;
    const char *message;
};

TEST_F(ExportTool, SaysWhatIsWrongAndExitsNonZero) {
    std::filesystem::create_directory(file("a-folder"));
    std::ofstream(file("not-a-module.so")) << "not a shared library\n";
    const std::string box = quoted(model("OBJ/box.obj"));
    const BadRun runs[] = {
        {"no input", "-o out.rwx", 2, "no input file given"},
        {"unknown option", box + " --fast", 2, "unknown option --fast"},
        {"unknown layer mode", box + " --layers all", 2, "unknown --layers mode \"all\""},
        {"option without its value", box + " -o", 2, "-o needs an output path"},
        {"two inputs", box + " " + box, 2, "more than one input file"},
        {"too many groups", quoted(model("OBJ/spider.obj")) + " --layers groups", 2,
         "19 groups, but the module takes 8 layers at most; use --layers pack"},
        {"missing input", "missing.obj", 3, "error: cannot read missing.obj: no such file"},
        {"folder as input", "a-folder", 3, "cannot read a-folder: it is a folder"},
        {"unsupported format", quoted(model("invalid/readme.txt")), 3, "unsupported file format"},
        {"malformed input", quoted(model("invalid/malformed.obj")), 3, "Invalid face index"},
        {"empty input", quoted(model("invalid/empty.obj")), 3, "cannot read"},
        {"points only", quoted(model("PLY/points.ply")), 3, "nothing to export"},
        {"output in a missing folder", box + " -o no-such-folder/out.rwx", 4,
         "cannot write no-such-folder/out.rwx: the folder no-such-folder does not exist"},
        {"output is a folder", box + " -o a-folder", 4, "cannot write a-folder: it is a folder"},
        {"missing module", box + " --module no-such-module.so", 5,
         "cannot load the module no-such-module.so"},
        {"not a module", box + " --module not-a-module.so", 5, "cannot load the module not-a-module.so"},
        {"module without MRDescribeMe", box + " --module " + quoted(QUARNEL_STUB_WITHOUT_DESCRIBE), 5,
         "it has no entry point MRDescribeMe"},
        {"module lacking an entry point", box + " --module " + quoted(QUARNEL_STUB_MISSING_ENTRY), 5,
         "does not give the entry point MREndExport"},
    };
    for (const BadRun &r : runs) {
        const ToolRun result = run(r.arguments);
        EXPECT_EQ(result.exitCode, r.exitCode) << r.name << "\n" << result.output;
        EXPECT_CONTAINS(result.output, "quarnel-export: error: ");
        EXPECT_CONTAINS(result.output, r.message);
        EXPECT_FALSE(std::filesystem::exists(file("out.rwx"))) << r.name;
    }
}

// A strip of quads along x: 2 * quads triangles over 2 * (quads + 1)
// positions.
void writeStrip(const std::string &path, int quads) {
    std::ofstream obj(path);
    for (int i = 0; i <= quads; ++i) obj << "v " << i << " 0 0\nv " << i << " 1 0\n";
    for (int i = 0; i < quads; ++i) {
        const int a = 2 * i + 1;
        obj << "f " << a << " " << a + 2 << " " << a + 3 << "\nf " << a << " " << a + 3 << " " << a + 1
            << "\n";
    }
}

TEST_F(ExportTool, PackKeepsWholeWhatSingleWouldLose) {
    writeStrip(file("strip.obj"), 3500);  // 7000 triangles in one mesh
    const ToolRun packed = run("strip.obj -o packed.rwx --verify");
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    EXPECT_CONTAINS(packed.output, "layers      2 (--layers pack)");
    EXPECT_CONTAINS(packed.output, "verified    ok: 7000 triangles");

    const ToolRun single = run("strip.obj -o single.rwx --layers single --verify");
    EXPECT_EQ(single.exitCode, 1) << single.output;
    EXPECT_CONTAINS(
        single.output,
        "warning: layer 0 holds 7000 triangles, more than the module takes in one layer: the last "
        "334 triangles would be left out");
    EXPECT_CONTAINS(single.output,
                    "error: the module reported an incomplete export: single.rwx holds only part");
    EXPECT_CONTAINS(single.output, "verify: layer 0 lacks 334 of its triangles");
    EXPECT_CONTAINS(single.output, "verified    FAILED: 6666 triangles");
}

TEST_F(ExportTool, SaysPlainlyWhatTheModuleDropsFromRealModels) {
    const ToolRun infinite =
        run(quoted(model("glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb")) + " -o out.rwx");
    EXPECT_EQ(infinite.exitCode, 1) << infinite.output;
    EXPECT_CONTAINS(infinite.output, "warning: 12 triangles have a coordinate that is not a finite number");
    EXPECT_CONTAINS(infinite.output, "incomplete export");

    // 121496 triangles (meshes placed several times) over 26082 positions.
    const ToolRun engine =
        run(quoted(model("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb")) + " -o out.rwx --verify");
    EXPECT_EQ(engine.exitCode, 1) << engine.output;
    EXPECT_CONTAINS(engine.output, "warning: the model needs 19 layers, but the module takes 8");
    EXPECT_CONTAINS(engine.output,
                    "warning: the model has 26082 distinct positions, but the module takes 19999");
    EXPECT_CONTAINS(engine.output, "verify: layer 8 is not in the file");
}

}  // namespace
