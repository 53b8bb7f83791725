// The built quarnel-export run as a process, as a person runs it: on real
// models that no one here wrote (Debian's assimp-testmodels), on every kind
// of bad input, output and module, and on models past the module's
// capacities.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace {

// One finished run of the tool, as seen from the shell.
struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr together
};

// Wraps text in single quotes for sh, turning each ' into '\'' (close, escaped quote, reopen). For
// example, it's becomes 'it'\''s', so paths and sizes reach the tool as one word.
std::string quoted(const std::string &text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A path inside the folder of real models that the build names.
std::string model(const std::string &relative) { return std::string(QUARNEL_ASSIMP_MODELS) + "/" + relative; }

// The file's whole content as bytes. A missing file gives an empty string, so a comparison with a
// fixture fails rather than throws.
std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExportTool : public ::testing::Test {
  protected:
    // Runs the tool in the test's folder with already quoted arguments,
    // after the shell commands in `setup` (limits of the shell, say). The
    // output holds stdout and, unless `stderrToo` is false, stderr. Only
    // the tests of the time limit have one: a slow machine is no failure.
    ToolRun run(const std::string &arguments, const std::string &setup = "", bool stderrToo = true) const {
        // A run without a --timeout of its own gets --timeout 0 put before its arguments, so a
        // slow machine cannot fail it.
        const std::string untimed = arguments.find("--timeout") == std::string::npos ? "--timeout 0 " : "";
        // The shell changes into the test's folder first, so relative input and output names land
        // there. The setup commands run in that same shell before the tool.
        const std::string command = "cd " + quoted(folder_.path()) + " && " + setup + " " +
                                    quoted(QUARNEL_EXPORT_TOOL) + " " + untimed + arguments +
                                    (stderrToo ? " 2>&1" : " 2>/dev/null");
        // popen runs the command through sh and gives its standard output. Any stderr reaches the
        // pipe only through the 2>&1 added above.
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return {-1, "popen failed"};
        std::string output;
        char buffer[4096];
        // Reads until end of file, so output holds everything the tool printed before it exited.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        // pclose waits for the shell and returns its wait status. A run killed by a signal does
        // not count as exited, and is reported as -1.
        const int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    // Temporary files the tool left in the test's folder.
    std::size_t temporaryFiles() const {
        // Each name that starts with the tool's temporary prefix adds 1, since the bool converts
        // to 0 or 1.
        std::size_t count = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder_.path()))
            count += entry.path().filename().string().starts_with(".quarnel-export-");
        return count;
    }

    // The test's own folder: run changes into it, and outputs and left-over temporaries are looked
    // for there.
    quarnel::testing::TemporaryFolder folder_;
};

// On failure, prints the whole text, so the tool's full output shows beside the missing part.
#define EXPECT_CONTAINS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)

struct RealModel {
    const char *path;
    const char *layers;
    const char *expectedLayers;     // the summary's layers line
    const char *expectedTriangles;  // the summary's triangles line
};

// Each model must export with exit 0, pass --verify, and print no warning. The written count may
// still be below the model's, as for the spider, without that counting as a loss to warn about.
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
        // The model path is quoted, since it comes from the build and is passed through sh.
        const ToolRun result = run(quoted(model(m.path)) + " -o out.rwx --verify --layers " + m.layers);
        EXPECT_EQ(result.exitCode, 0) << m.path << "\n" << result.output;
        EXPECT_CONTAINS(result.output, m.expectedLayers);
        EXPECT_CONTAINS(result.output, m.expectedTriangles);
        EXPECT_CONTAINS(result.output, "module      RenderWare (rwx), extension .rwx");
        EXPECT_CONTAINS(result.output, "verified    ok");
        // No warning line at all, not just none about capacities.
        EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
    }
}

// Files kept with the tests: expected outputs and hand-made inputs.
std::string fixture(const std::string &name) { return std::string(QUARNEL_HOST_FIXTURES) + "/" + name; }

// Byte-for-byte comparison with the kept outputs, so any change in the written format or in axis
// handling shows here.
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
        // A missing out.rwx reads as empty and so differs from the fixture.
        EXPECT_EQ(readBytes(folder_.file("out.rwx")), readBytes(fixture(c.expected))) << c.model;
    }
}

TEST_F(ExportTool, NamesTheOutputAfterTheInputWithTheModulesExtension) {
    // Without -o, the output is the input's base name with the module's extension, in the current
    // folder, which run sets to the test's folder. --quiet leaves stdout and stderr empty.
    const ToolRun result = run(quoted(model("OBJ/box.obj")) + " --quiet");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readBytes(folder_.file("box.rwx")), readBytes(fixture("box-obj.rwx")));
}

TEST_F(ExportTool, HelpListsTheOptionsLimitsAndExitCodes) {
    const ToolRun result = run("--help");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_CONTAINS(result.output, "Usage: quarnel-export [OPTIONS] INPUT");
    // Each option must appear with its value's name, as the usage text spells it.
    for (const char *option : {"--output PATH", "--layers MODE", "--verify", "--max-memory SIZE",
                               "--timeout SECONDS", "--quiet", "--version", "--module PATH"})
        EXPECT_CONTAINS(result.output, option);
    // The module's capacities as the help states them; the tests below count against these same
    // figures.
    EXPECT_CONTAINS(result.output, "at most 8 layers of 6666 triangles each and 19999 distinct positions");
    EXPECT_CONTAINS(result.output, "exit codes:");
    EXPECT_CONTAINS(result.output, "  9  the importer crashed on the file");
}

TEST_F(ExportTool, VersionNamesTheToolAndTheModule) {
    const ToolRun result = run("--version");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_CONTAINS(result.output, "quarnel-export 1.0.0\n");
    EXPECT_CONTAINS(result.output, "module RenderWare (rwx), extension .rwx");
}

// Sizes that are signed, fractional, in hex, or with an unknown unit are refused as not a size.
// Sizes above what 64 bits of bytes can hold are refused as too large. Every refusal exits 2
// before anything is written.
TEST_F(ExportTool, TakesAMemoryLimitOnlyAsTheSizeItSays) {
    const std::string box = quoted(model("OBJ/box.obj")) + " -o out.rwx --max-memory ";
    const struct {
        const char *size;
        const char *message;
    } refused[] = {
        {"-1", "-1 is not a size: give a whole number of bytes, or one with a unit, such as 512M or 2G"},
        {"-512M", "-512M is not a size"},
        {"1.5G", "1.5G is not a size"},
        {"0x10", "0x10 is not a size"},
        {"2Q", "2Q is not a size"},
        {"16E", "16E is more memory than any machine has"},
        {"16777216T", "16777216T is more memory than any machine has"},
        {"18446744073709551616", "18446744073709551616 is more memory than any machine has"},
    };
    // Each refusal must exit 2, name the size in the message, and leave no out.rwx.
    for (const auto &[size, message] : refused) {
        const ToolRun result = run(box + quoted(size));
        EXPECT_EQ(result.exitCode, 2) << size << "\n" << result.output;
        EXPECT_CONTAINS(result.output, std::string("error: --max-memory: ") + message);
        EXPECT_FALSE(std::filesystem::exists(folder_.file("out.rwx"))) << size;
    }
    // No limit, and one so large that with what the worker already holds
    // it passes what the system counts: neither is a small one.
    for (const char *size : {"0", "2 GiB", "18446744073709551615"}) {
        // Each run writes out.rwx over the previous one, and each must match the fixture.
        const ToolRun result = run(box + quoted(size));
        EXPECT_EQ(result.exitCode, 0) << size << "\n" << result.output;
        EXPECT_EQ(readBytes(folder_.file("out.rwx")), readBytes(fixture("box-obj.rwx"))) << size;
    }
}

TEST_F(ExportTool, PrintsALongPathWholeInTheSummary) {
    // Each folder name stays under 255 bytes, so the file can be made, while the whole path runs
    // to 556 characters.
    const std::string input =
        std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(150, 'c') + ".obj";
    std::filesystem::create_directories(std::filesystem::path(folder_.file(input)).parent_path());
    std::filesystem::copy_file(model("OBJ/box.obj"), folder_.file(input));
    const ToolRun result = run(input + " -o out.rwx");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The first line of output must carry the path in full, not shortened.
    EXPECT_EQ(result.output.substr(0, result.output.find('\n') + 1),
              "quarnel-export: " + input + " -> out.rwx\n");
}

// One wrong invocation, the exit code it must give, and a part of its error message.
struct BadRun {
    const char *name;
    std::string arguments;
    int exitCode;
    const char *message;
};

// A folder and a file that is no shared library, for the cases that feed them where a file, folder
// or module is wanted.
TEST_F(ExportTool, SaysWhatIsWrongAndExitsNonZero) {
    std::filesystem::create_directory(folder_.file("a-folder"));
    std::ofstream(folder_.file("not-a-module.so")) << "not a shared library\n";
    const std::string box = quoted(model("OBJ/box.obj"));
    // Exit codes by kind of fault: 2 for the command line (including too many groups for the
    // module's 8 layers), 3 for the input, 4 for the output, and 5 for the module.
    const BadRun runs[] = {
        {"no input", "-o out.rwx", 2, "INPUT is required"},
        {"unknown option", box + " --fast", 2, "--fast"},
        {"unknown layer mode", box + " --layers all", 2, "--layers: all not in {pack,groups,single}"},
        {"option without its value", box + " -o", 2, "--output: 1 required PATH missing"},
        {"an option as an option's value", box + " -o --verify", 2, "--output"},
        {"an option as an option's value, with =", box + " --output=--verify", 2,
         "the value --verify looks like an option"},
        {"an option given twice", box + " -o out.rwx -o other.rwx", 2, "--output"},
        {"a flag given twice", box + " --verify -o out.rwx --verify", 2, "--verify"},
        {"a size without meaning", box + " --max-memory lots", 2, "--max-memory"},
        {"a negative timeout", box + " --timeout -1", 2, "--timeout"},
        {"two inputs", box + " " + box, 2, "was not expected"},
        {"too many groups", quoted(model("OBJ/spider.obj")) + " --layers groups", 2,
         "19 groups, but the module takes 8 layers at most; use --layers pack"},
        {"missing input", "missing.obj", 3, "error: cannot read missing.obj: No such file or directory"},
        {"a device as input", "/dev/zero -o out.rwx", 3, "cannot read /dev/zero: it is not a regular file"},
        {"folder as input", "a-folder", 3, "cannot read a-folder: it is a folder"},
        {"unsupported format", quoted(model("invalid/readme.txt")), 3, "unsupported file format"},
        {"malformed input", quoted(model("invalid/malformed.obj")), 3, "Invalid face index"},
        {"empty input", quoted(model("invalid/empty.obj")), 3, "cannot read"},
        {"points only", quoted(model("PLY/points.ply")), 3, "nothing to export"},
        {"output in a missing folder", box + " -o no-such-folder/out.rwx", 4,
         "cannot write no-such-folder/out.rwx: the folder no-such-folder does not exist"},
        {"output under a file", box + " -o not-a-module.so/out.rwx", 4,
         "cannot write not-a-module.so/out.rwx: not-a-module.so is a file, not a folder"},
        {"output name too long", box + " -o " + std::string(300, 'n') + ".rwx", 4, "File name too long"},
        {"output is a folder", box + " -o a-folder", 4, "cannot write a-folder: it is a folder"},
        {"output is a device", box + " -o /dev/full --verify", 4,
         "cannot write /dev/full: it is a device or a pipe"},
        {"output is an endless device", box + " -o /dev/zero --verify", 4,
         "cannot write /dev/zero: it is a device or a pipe"},
        {"missing module", box + " --module no-such-module.so", 5,
         "cannot load the module no-such-module.so"},
        {"not a module", box + " --module not-a-module.so", 5, "cannot load the module not-a-module.so"},
        {"module without MRDescribeMe", box + " --module " + quoted(QUARNEL_STUB_WITHOUT_DESCRIBE), 5,
         "it has no entry point MRDescribeMe"},
        {"module lacking an entry point", box + " --module " + quoted(QUARNEL_STUB_MISSING_ENTRY), 5,
         "does not give the entry point MREndExport"},
    };
    // Every fault must print the tool's error prefix, write no out.rwx, and leave no temporary
    // file behind.
    for (const BadRun &r : runs) {
        const ToolRun result = run(r.arguments);
        EXPECT_EQ(result.exitCode, r.exitCode) << r.name << "\n" << result.output;
        EXPECT_CONTAINS(result.output, "quarnel-export: error: ");
        EXPECT_CONTAINS(result.output, r.message);
        EXPECT_FALSE(std::filesystem::exists(folder_.file("out.rwx"))) << r.name;
        EXPECT_EQ(temporaryFiles(), 0u) << r.name;
    }
}

// A strip of quads along x: 2 * quads triangles over 2 * (quads + 1)
// positions.
void writeStrip(const std::string &path, int quads) {
    // OBJ indices start at 1: vertex 2i+1 is (i,0,0) and vertex 2i+2 is (i,1,0). With quads 1 the
    // faces are "f 1 3 4" and "f 1 4 2", the two halves of the square from x 0 to 1.
    std::ofstream obj(path);
    for (int i = 0; i <= quads; ++i) obj << "v " << i << " 0 0\nv " << i << " 1 0\n";
    for (int i = 0; i < quads; ++i) {
        const int a = 2 * i + 1;
        obj << "f " << a << " " << a + 2 << " " << a + 3 << "\nf " << a << " " << a + 3 << " " << a + 1
            << "\n";
    }
}

// A PNG's size, read from its header chunk: the eight-byte signature, then
// the IHDR chunk's length and type, then width and height, big-endian.
std::pair<std::uint32_t, std::uint32_t> pictureSize(const std::string &path) {
    // Anything too short to hold the width and height, or without the PNG signature and an IHDR
    // chunk first, gives {0, 0}, which no expected size matches.
    const std::string bytes = readBytes(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto bigEndian = [&](std::size_t at) {
        std::uint32_t value = 0;
        // The cast to unsigned char keeps a byte of 0x80 or more from sign-extending into the
        // higher bits.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // Width starts at byte 16 and height at byte 20: 8 bytes of signature, then 4 of length and 4
    // of type.
    return {bigEndian(16), bigEndian(20)};
}

TEST_F(ExportTool, DrawsAPictureOfTheWrittenFile) {
    // --preview without a name puts out.png beside out.rwx at the default 800x600. The model file
    // must still be the usual bytes.
    const ToolRun beside = run(quoted(model("OBJ/box.obj")) + " -o out.rwx --preview");
    EXPECT_EQ(beside.exitCode, 0) << beside.output;
    EXPECT_CONTAINS(beside.output, "preview     out.png");
    EXPECT_EQ(pictureSize(folder_.file("out.png")), std::make_pair(800u, 600u));
    EXPECT_EQ(readBytes(folder_.file("out.rwx")), readBytes(fixture("box-obj.rwx")));

    const ToolRun piped =
        run(quoted(model("OBJ/box.obj")) + " -o - --preview=piped.png --preview-size 320x200", "", false);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.output, readBytes(fixture("box-obj.rwx")));
    EXPECT_EQ(pictureSize(folder_.file("piped.png")), std::make_pair(320u, 200u));
    EXPECT_EQ(temporaryFiles(), 0u);
}

TEST_F(ExportTool, RefusesAPreviewItCannotMakeBeforeExporting) {
    // Each of these must be refused with exit 2 before any export, so neither the model file nor a
    // picture exists afterwards.
    const struct {
        const char *options, *message;
    } cases[] = {
        {"-o - --preview", "--preview needs a file name when the model goes to standard output"},
        {"-o out.rwx --preview --preview-size 10x10", "--preview-size:"},
        {"-o out.rwx --preview-size 800 --preview", "--preview-size:"},
        {"-o out.png --preview out.png", "the preview out.png would overwrite the output"},
        {"-o out.rwx --preview picture.jpg", "must end in .png"},
    };
    for (const auto &c : cases) {
        const ToolRun result = run(quoted(model("OBJ/box.obj")) + " " + c.options);
        EXPECT_EQ(result.exitCode, 2) << c.options << "\n" << result.output;
        EXPECT_CONTAINS(result.output, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder_.file("out.rwx"))) << c.options;
        EXPECT_FALSE(std::filesystem::exists(folder_.file("out.png"))) << c.options;
    }
}

TEST_F(ExportTool, KeepsTheModelFileWhenThePictureCannotBeWritten) {
    const ToolRun result = run(quoted(model("OBJ/box.obj")) + " -o out.rwx --preview=missing/out.png");
    // Exit 10 means the model was written, but the picture was not.
    EXPECT_EQ(result.exitCode, 10) << result.output;
    EXPECT_CONTAINS(result.output, "the model file is written, but its preview could not be made");
    EXPECT_EQ(readBytes(folder_.file("out.rwx")), readBytes(fixture("box-obj.rwx")));
    EXPECT_EQ(temporaryFiles(), 0u);
}

TEST_F(ExportTool, PackKeepsWholeWhatSingleWouldLose) {
    // 3500 quads give 7000 triangles over 7002 positions.
    writeStrip(folder_.file("strip.obj"), 3500);  // 7000 triangles in one mesh
    const ToolRun packed = run("strip.obj -o packed.rwx --verify");
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // pack splits the 7000 triangles over 2 layers, so none passes a layer's 6666 and all are
    // written.
    EXPECT_CONTAINS(packed.output, "layers      2 (--layers pack)");
    EXPECT_CONTAINS(packed.output, "verified    ok: 7000 triangles");

    const ToolRun single = run("strip.obj -o single.rwx --layers single --verify");
    // single puts all 7000 in one layer: 7000 - 6666 = 334 left out, so the export is incomplete
    // and exits 1.
    EXPECT_EQ(single.exitCode, 1) << single.output;
    EXPECT_CONTAINS(
        single.output,
        "warning: layer 0 holds 7000 triangles, more than the module takes in one layer: the last "
        "334 triangles would be left out");
    EXPECT_CONTAINS(single.output, "error: the export is incomplete: single.rwx holds only part");
    // Every figure says what it counts: the whole strip's positions, and
    // those of the 6666 triangles the module takes.
    EXPECT_CONTAINS(
        single.output,
        "positions   7002 distinct in the model, 6668 in the triangles the module takes (it holds "
        "19999)");
    EXPECT_CONTAINS(single.output, "verify: layer 0 lacks 334 of its triangles");
    EXPECT_CONTAINS(single.output, "verified    FAILED: 6666 triangles");
}

TEST_F(ExportTool, SaysPlainlyWhatTheModuleDropsFromRealModels) {
    // All 12 triangles of this box have a non-finite coordinate, so nothing is written and the
    // exit is 8.
    const ToolRun infinite =
        run(quoted(model("glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb")) + " -o out.rwx");
    EXPECT_EQ(infinite.exitCode, 8) << infinite.output;
    EXPECT_CONTAINS(infinite.output, "warning: 12 triangles have a coordinate that is not a finite number");
    EXPECT_CONTAINS(infinite.output, "error: no triangle of ");
    EXPECT_CONTAINS(infinite.output, "could be written (0 degenerate, 12 left out)");

    // 121496 triangles (meshes placed several times) over 26082 positions.
    const ToolRun engine =
        run(quoted(model("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb")) + " -o out.rwx --verify");
    // 121496 triangles packed 6666 to a layer need 19 layers, of which the module takes 8. Verify
    // names the 11 missing layers (8 to 18), and the exit is 1.
    EXPECT_EQ(engine.exitCode, 1) << engine.output;
    EXPECT_CONTAINS(engine.output, "warning: the model needs 19 layers, but the module takes 8");
    EXPECT_CONTAINS(engine.output, "warning: the triangles the module takes meet ");
    EXPECT_CONTAINS(engine.output, "distinct positions, but the module holds 19999 in one export");
    EXPECT_CONTAINS(engine.output, "verify: layers 8 to 18 are not in the file");
}

// The faults of the tool that people met, each as they met it, and what an
// existing output then holds: an output is put in place only whole.
class ExportToolFaults : public ExportTool {
  protected:
    void SetUp() override { std::ofstream(folder_.file("out.rwx")) << kPrevious; }
    // The earlier output must be untouched, and no temporary file may be left beside it.
    void expectPreviousOutputKept(const char *what) {
        EXPECT_EQ(readBytes(folder_.file("out.rwx")), kPrevious) << what;
        EXPECT_EQ(temporaryFiles(), 0u) << what;
    }
    static constexpr const char *kPrevious = "the previous export\n";
};

TEST_F(ExportToolFaults, StopsAnImportThatHangsAtItsTimeLimit) {
    // A cut-off header sends the importer into an endless loop.
    std::ofstream(folder_.file("cut.ply")) << "ply\nformat ascii 1.0\n";
    // Exit 6 is the time limit. The import runs for at most 1 s, whatever the file does.
    const ToolRun result = run("cut.ply -o out.rwx --timeout 1");
    EXPECT_EQ(result.exitCode, 6) << result.output;
    EXPECT_CONTAINS(result.output, "error: reading cut.ply did not finish in 1 s: the file may be damaged");
    expectPreviousOutputKept("timeout");
}

TEST_F(ExportToolFaults, StopsAnImportAtItsMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    // GTEST_SKIP returns from the test, so the run below is never made under the sanitizer.
    GTEST_SKIP() << "the address sanitizer's operator new ends the process on a failed allocation";
#endif
    // Exit 7 is the memory limit; the message gives 256M back in MiB.
    const ToolRun result = run(quoted(model("invalid/OutOfMemory.off")) + " -o out.rwx --max-memory 256M");
    EXPECT_EQ(result.exitCode, 7) << result.output;
    EXPECT_CONTAINS(result.output, "error: the importer used more than 256 MiB reading");
    expectPreviousOutputKept("memory");
}

TEST_F(ExportToolFaults, KeepsTheOutputWhenTheInputCannotBeRead) {
    const ToolRun result = run(quoted(model("invalid/malformed.obj")) + " -o out.rwx");
    EXPECT_EQ(result.exitCode, 3) << result.output;
    expectPreviousOutputKept("import failure");
}

TEST_F(ExportToolFaults, RefusesToWriteOverItsInput) {
    // One file reached by four names (itself, ./ itself, a hard link and a symbolic link); writing
    // to any of them must be refused with exit 4, and the input kept byte for byte.
    std::filesystem::copy_file(model("OBJ/box.obj"), folder_.file("same.obj"));
    std::filesystem::create_hard_link(folder_.file("same.obj"), folder_.file("link.obj"));
    std::filesystem::create_symlink("same.obj", folder_.file("symlink.obj"));
    for (const char *output : {"same.obj", "./same.obj", "link.obj", "symlink.obj"}) {
        const ToolRun result = run(std::string("same.obj --verify -o ") + output);
        EXPECT_EQ(result.exitCode, 4) << output << "\n" << result.output;
        EXPECT_CONTAINS(result.output, "it is the input file");
        EXPECT_EQ(readBytes(folder_.file("same.obj")), readBytes(model("OBJ/box.obj"))) << output;
    }
    // Standard output sent onto the input, by either name, without emptying
    // it first (as ">" would).
    for (const char *redirection : {">>same.obj", ">>link.obj", "1<>symlink.obj"}) {
        const std::string command = "cd " + quoted(folder_.path()) + " && " + quoted(QUARNEL_EXPORT_TOOL) +
                                    " same.obj -o - " + redirection + " 2>stderr.txt";
        // std::system goes through sh as popen does, and its status is read with the same wait
        // macros.
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 4) << redirection;
        // stderr.txt holds the tool's whole error output, so nothing else may be printed.
        EXPECT_EQ(readBytes(folder_.file("stderr.txt")),
                  "quarnel-export: error: cannot write to standard output: it is the input file same.obj\n");
        EXPECT_EQ(readBytes(folder_.file("same.obj")), readBytes(model("OBJ/box.obj"))) << redirection;
    }
    // Named by default after the input, the output would be the input too.
    std::filesystem::copy_file(fixture("box-obj.rwx"), folder_.file("box.rwx"));
    // With no -o, the default output name for box.rwx is box.rwx itself. Any non-zero exit will
    // do, as long as the file is kept.
    const ToolRun byDefault = run("box.rwx");
    EXPECT_NE(byDefault.exitCode, 0) << byDefault.output;
    EXPECT_EQ(readBytes(folder_.file("box.rwx")), readBytes(fixture("box-obj.rwx")));
}

TEST_F(ExportToolFaults, KeepsTheOutputWhenAWriteFails) {
    // A file size limit of 4 KiB stands in for a full disk: writes past it
    // fail (the signal it would send is ignored, as a full disk sends none).
    writeStrip(folder_.file("strip.obj"), 500);
    // The trap sets SIGXFSZ to ignored in the shell, and the tool inherits that, so a write past
    // the limit fails with an error instead of killing it. 500 quads, 1000 triangles, make a file
    // larger than the limit.
    const ToolRun result = run("strip.obj -o out.rwx --verify", "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ(result.exitCode, 4) << result.output;
    EXPECT_CONTAINS(result.output, "error: cannot write out.rwx: writing the file failed");
    // A count of -1 turned unsigned would print as 18446744073709551615. After a failed write,
    // neither that nor the triangle summary may appear.
    EXPECT_EQ(result.output.find("18446744073709551615"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("written in both windings"), std::string::npos) << result.output;
    expectPreviousOutputKept("write failure");
}

TEST_F(ExportToolFaults, ReplacesTheOutputWhenTheExportIsSound) {
    const ToolRun result = run(quoted(model("OBJ/box.obj")) + " -o out.rwx");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(readBytes(folder_.file("out.rwx")), readBytes(fixture("box-obj.rwx")));
    // The summary's byte count must equal the size of the file actually written.
    EXPECT_CONTAINS(result.output,
                    "written     " + std::to_string(readBytes(fixture("box-obj.rwx")).size()) + " bytes");
    EXPECT_EQ(temporaryFiles(), 0u);
}

TEST_F(ExportToolFaults, CallsAnExportWithoutTrianglesAFailure) {
    // Every triangle has two corners at one position: no surface at all.
    std::ofstream(folder_.file("flat.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 1 2\nf 2 3 3\n";
    const ToolRun result = run("flat.obj -o out.rwx");
    EXPECT_EQ(result.exitCode, 8) << result.output;
    EXPECT_CONTAINS(result.output,
                    "error: no triangle of flat.obj could be written (2 degenerate, 0 left out)");
    expectPreviousOutputKept("nothing written");
}

TEST_F(ExportToolFaults, DoesNotBlameTheWriteForPositionsOfDegenerateTriangles) {
    // 19996 triangles over 19998 positions, then one degenerate triangle
    // that brings two more: the module's table holds 19999.
    writeStrip(folder_.file("strip.obj"), 9998);
    // 9998 quads give 19996 triangles over 19998 positions. The appended vertices are numbers
    // 19999 and 20000, and the degenerate face brings both, for 20000 positions, past the 19999
    // the module holds, though no triangle is lost.
    std::ofstream(folder_.file("strip.obj"), std::ios::app) << "v 5 5 5\nv 6 6 6\nf 19999 19999 20000\n";
    const ToolRun result = run("strip.obj -o out.rwx --verify");
    // The export still exits 1, but the message must place the overflow on the degenerate
    // triangle, not on the write.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_CONTAINS(result.output,
                    "only degenerate triangles reach the positions beyond, so no triangle is lost");
    EXPECT_EQ(result.output.find("writing the file failed"), std::string::npos) << result.output;
    EXPECT_CONTAINS(result.output, "19996 written in both windings, 1 degenerate");
    EXPECT_CONTAINS(result.output, "positions   20000 distinct in the model, 20000 in the triangles");
}

// A scene that places one mesh of 6000 triangles 3000 times: 18 million
// triangles, more than 300 times what the module takes, from a small file.
void writeInstancedScene(const std::string &path) {
    // 3001 columns of 2 positions give 6002 vertices and 18006 floats. 3000 quads give 6000
    // triangles, and 3000 placements give 18000000 triangles.
    std::ofstream dae(path);
    dae << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_geometries><geometry id="strip"><mesh>
    <source id="p"><float_array id="pa" count="18006">)";
    for (int i = 0; i <= 3000; ++i) dae << i << " 0 0 " << i << " 1 0 ";
    dae << R"(</float_array>
      <technique_common><accessor source="#pa" count="6002" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="6000"><input semantic="VERTEX" source="#v" offset="0"/><p>)";
    for (int i = 0; i < 3000; ++i)
        dae << 2 * i << " " << 2 * i + 2 << " " << 2 * i + 3 << " " << 2 * i << " " << 2 * i + 3 << " "
            << 2 * i + 1 << " ";
    dae << R"(</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="all">)";
    for (int i = 0; i < 3000; ++i)
        dae << "<node><translate>0 0 " << i << "</translate><instance_geometry url=\"#strip\"/></node>\n";
    dae << R"(</node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

TEST_F(ExportToolFaults, CopiesNoMoreOfAnInstancedMeshThanTheModuleTakes) {
    writeInstancedScene(folder_.file("instanced.dae"));
    // Copies of every placement would take over 400 MB. The address
    // sanitizer's own bookkeeping needs more room than the tool does.
#if defined(__SANITIZE_ADDRESS__)
    const char *memory = "2G";
#else
    const char *memory = "256M";
#endif
    const ToolRun result = run("instanced.dae -o out.rwx --verify --max-memory " + std::string(memory));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // 18000000 triangles at 6666 a layer need 2701 layers. Positions are reported as at least
    // 2000000, since the count stops before the whole model.
    EXPECT_CONTAINS(result.output, "warning: the model needs 2701 layers, but the module takes 8");
    EXPECT_CONTAINS(result.output, "triangles   18000000 in the model, 19990 written in both windings");
    EXPECT_CONTAINS(result.output,
                    "positions   at least 2000000 distinct in the model, 53346 in the triangles");
    // Verify must name every layer the module never took, 8 to 2700.
    EXPECT_CONTAINS(result.output, "verify: layers 8 to 2700 are not in the file");
    EXPECT_CONTAINS(result.output, "verified    FAILED: 19990 triangles found");
}

TEST_F(ExportToolFaults, ReportsAnImporterThatCrashesAsACrash) {
    // Nodes nested 20000 deep: the tool walks them without recursion, but
    // the importer's own reader recurses until its stack runs out.
    std::ofstream dae(folder_.file("deep.dae"));
    dae << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_geometries><geometry id="t"><mesh>
    <source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="top">)";
    // 20000 nodes open here and close below, around the one placed triangle.
    for (int i = 0; i < 20000; ++i) dae << "<node>";
    dae << R"(<instance_geometry url="#t"/>)";
    for (int i = 0; i < 20000; ++i) dae << "</node>";
    dae << R"(</node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
    // Closing flushes the file, so the tool reads all of it.
    dae.close();
    const ToolRun result = run("deep.dae -o out.rwx");
    // Exit 9 is a crash of the importer, kept apart from a read error.
    EXPECT_EQ(result.exitCode, 9) << result.output;
    EXPECT_CONTAINS(result.output, "error: the importer crashed reading deep.dae (");
    expectPreviousOutputKept("crash");
}

// Real file systems that refuse an export, mounted for the test: a full
// one, a read-only one, and a folder the user may not write in. Mounting
// needs root; elsewhere the test is skipped (the file size limit above
// stands in for a full disk everywhere).
class ExportToolOnRefusingFileSystems : public ExportToolFaults {
  protected:
    // Unmounts every file system this test mounted, then runs the base class's teardown.
    void TearDown() override {
        for (const std::string &mounted : mounted_) std::system(("umount " + quoted(mounted)).c_str());
        ExportToolFaults::TearDown();
    }
    // Makes a folder and mounts a tmpfs on it with the given options. Only a mount that worked is
    // recorded, so TearDown undoes no mount it did not make.
    bool mount(const std::string &name, const char *options) {
        std::filesystem::create_directory(folder_.file(name));
        if (std::system(("mount -t tmpfs -o " + std::string(options) + " tmpfs " +
                         quoted(folder_.file(name)) + " 2>/dev/null")
                            .c_str()) != 0)
            return false;
        mounted_.push_back(folder_.file(name));
        return true;
    }
    std::vector<std::string> mounted_;
};

TEST_F(ExportToolOnRefusingFileSystems, SaysWhyAndKeepsWhatWasThere) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting file systems needs root";
    // A full tmpfs of 64k and a read-only one; if either cannot be mounted, the whole test is
    // skipped.
    if (!mount("full", "size=64k") || !mount("read-only", "ro,size=64k")) GTEST_SKIP() << "cannot mount here";
    writeStrip(folder_.file("strip.obj"), 3000);  // about 400 KB of export
    std::ofstream(folder_.file("full/out.rwx")) << kPrevious;

    const ToolRun full = run("strip.obj -o full/out.rwx");
    EXPECT_EQ(full.exitCode, 4) << full.output;
    EXPECT_CONTAINS(full.output, "error: cannot write full/out.rwx: writing the file failed");
    EXPECT_EQ(readBytes(folder_.file("full/out.rwx")), kPrevious);
    // The full file system must hold only the previous out.rwx: no temporary file and no partial
    // output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.file("full")), {}), 1);

    const ToolRun readOnly = run("strip.obj -o read-only/out.rwx");
    EXPECT_EQ(readOnly.exitCode, 4) << readOnly.output;
    EXPECT_CONTAINS(readOnly.output, "error: cannot write read-only/out.rwx: Read-only file system");

    // As a user without the right to write in the folder.
    std::filesystem::create_directory(folder_.file("locked"));
    // The folder is 0755, so a user other than its owner (root) may enter and read it, but not
    // write in it.
    std::filesystem::permissions(
        folder_.file("locked"), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                    std::filesystem::perms::others_exec);
    // Others get read and search rights on the test's folder, so the other user can change into
    // it.
    std::filesystem::permissions(folder_.path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const ToolRun locked =
        run("strip.obj -o locked/out.rwx", "setpriv --reuid=65534 --regid=65534 --clear-groups");
    EXPECT_EQ(locked.exitCode, 4) << locked.output;
    EXPECT_CONTAINS(locked.output, "error: cannot write locked/out.rwx: Permission denied");
}

TEST_F(ExportToolFaults, WritesToStandardOutputWhenAskedWithADash) {
    // Stderr is dropped, so output is exactly the model's bytes from stdout.
    const ToolRun result = run(quoted(model("OBJ/box.obj")) + " -o -", "", false);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, readBytes(fixture("box-obj.rwx")));
    // "-" means standard output, not a file named "-".
    EXPECT_FALSE(std::filesystem::exists(folder_.file("-")));
    EXPECT_EQ(temporaryFiles(), 0u);
}

TEST_F(ExportToolFaults, TakesTheUsualFormsOfOptions) {
    std::filesystem::copy_file(model("OBJ/box.obj"), folder_.file("-box.obj"));
    // The = forms and the short -q are checked together, and -- ends the options, so -box.obj is
    // taken as the input, not as an option.
    const ToolRun result =
        run("--output=out.rwx --layers=single --timeout=30 --max-memory=1G -q -- -box.obj");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(readBytes(folder_.file("out.rwx")), readBytes(fixture("box-obj.rwx")));
}

}  // namespace
