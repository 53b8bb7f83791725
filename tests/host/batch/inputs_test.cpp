// Jobs collected from a real folder tree: which files a folder contributes,
// in which order, where their outputs go, and every input a batch refuses.
#include "host/batch/inputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temporary_folder.h"

namespace quarnel::host::batch {
namespace {
namespace fs = std::filesystem;

// Builds, in a fresh temporary folder, a tree of model files, other files, links and a pipe. Each
// test collects jobs from it with collect and reads them back with listed.
class CollectJobs : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name :
             {"models/a.obj", "models/B.STL", "models/notes.txt", "models/noextension", "models/sub/c.ply",
              "models/sub/deeper/d.obj", "models/zz.glb", "other/a.obj", "clash/x.obj", "clash/x.stl"})
            touch(name);
        // Neither folder link appears in the recursive listing below, so the walk does not descend
        // through links to folders; the link to a file does appear as a job.
        fs::create_directory_symlink(root_.file("models"), root_.file("models/sub/loop"));
        fs::create_directory_symlink(root_.file("other"), root_.file("models/linked-folder"));
        fs::create_symlink(root_.file("other/a.obj"), root_.file("models/linked-file.obj"));
        // The target nowhere.obj is never created.
        fs::create_symlink(root_.file("nowhere.obj"), root_.file("dangling.obj"));
        // A named pipe with a model extension. The flat listing leaves it out, and naming it alone
        // is refused.
        ASSERT_EQ(mkfifo(root_.file("models/pipe.obj").c_str(), 0600), 0);
    }

    // Creates any missing parent folders and gives each file one vertex line, so no file is empty.
    void touch(const std::string &relative) {
        fs::create_directories(fs::path(root_.file(relative)).parent_path());
        std::ofstream(root_.file(relative)) << "v 0 0 0\n";
    }

    // Turns test-relative inputs into paths in the temporary folder. The output folder is out
    // unless given; every expected output ends in .rwx, and the filter is assimpReadsExtension.
    std::optional<std::vector<Job>> collect(const std::vector<std::string> &relativeInputs, bool recursive,
                                            std::string *error, const std::string &outputFolder = "out") {
        std::vector<std::string> inputs;
        for (const std::string &input : relativeInputs) inputs.push_back(root_.file(input));
        return collectJobs(inputs, {root_.file(outputFolder), "rwx", recursive, assimpReadsExtension}, error);
    }

    // Inputs and outputs relative to the test's folder, "in -> out".
    std::vector<std::string> listed(const std::vector<Job> &jobs) const {
        std::vector<std::string> lines;
        for (const Job &job : jobs)
            lines.push_back(fs::path(job.input).lexically_relative(root_.path()).string() + " -> " +
                            fs::path(job.output).lexically_relative(root_.path()).string());
        return lines;
    }

    quarnel::testing::TemporaryFolder root_;
};

// B.STL comes before a.obj because the sort is by byte value ('B' is 66, 'a' is 97). notes.txt,
// noextension, pipe.obj and everything under folders are left out.
TEST_F(CollectJobs, FolderGivesItsReadableFilesSortedWithOutputsAtTheirRelativePaths) {
    std::string error;
    const auto flat = collect({"models"}, false, &error);
    ASSERT_TRUE(flat) << error;
    EXPECT_EQ(listed(*flat), (std::vector<std::string>{
                                 "models/B.STL -> out/B.rwx",
                                 "models/a.obj -> out/a.rwx",
                                 "models/linked-file.obj -> out/linked-file.rwx",
                                 "models/zz.glb -> out/zz.rwx",
                             }));

    // Recursion keeps each file's relative path under out, so sub/deeper/d.obj goes to
    // out/sub/deeper/d.rwx. The sort runs over the whole relative path, which puts sub/c.ply
    // between linked-file.obj and zz.glb.
    const auto deep = collect({"models"}, true, &error);
    ASSERT_TRUE(deep) << error;
    EXPECT_EQ(listed(*deep), (std::vector<std::string>{
                                 "models/B.STL -> out/B.rwx",
                                 "models/a.obj -> out/a.rwx",
                                 "models/linked-file.obj -> out/linked-file.rwx",
                                 "models/sub/c.ply -> out/sub/c.rwx",
                                 "models/sub/deeper/d.obj -> out/sub/deeper/d.rwx",
                                 "models/zz.glb -> out/zz.rwx",
                             }));
}

// A file named directly is kept even with an extension the filter rejects, such as notes.txt. Its
// output goes straight under out by its bare name, so sub/c.ply gives out/c.rwx. Named files come
// first, in the order given, before the folder's sorted files.
TEST_F(CollectJobs, FilesNamedByThemselvesAreKeptWhateverTheirNameInTheOrderGiven) {
    std::string error;
    const auto jobs = collect({"models/sub/c.ply", "models/notes.txt", "models"}, false, &error);
    ASSERT_TRUE(jobs) << error;
    EXPECT_EQ(listed(*jobs), (std::vector<std::string>{
                                 "models/sub/c.ply -> out/c.rwx",
                                 "models/notes.txt -> out/notes.rwx",
                                 "models/B.STL -> out/B.rwx",
                                 "models/a.obj -> out/a.rwx",
                                 "models/linked-file.obj -> out/linked-file.rwx",
                                 "models/zz.glb -> out/zz.rwx",
                             }));
}

// a.obj is given directly, found again inside models, and named once more as models/./a.obj. It
// becomes one job, at the place it first appeared.
TEST_F(CollectJobs, FileReachedTwiceIsOneJob) {
    std::string error;
    const auto jobs = collect({"models/a.obj", "models", "models/./a.obj"}, false, &error);
    ASSERT_TRUE(jobs) << error;
    EXPECT_EQ(listed(*jobs), (std::vector<std::string>{
                                 "models/a.obj -> out/a.rwx",
                                 "models/B.STL -> out/B.rwx",
                                 "models/linked-file.obj -> out/linked-file.rwx",
                                 "models/zz.glb -> out/zz.rwx",
                             }));
}

TEST_F(CollectJobs, OutputFolderInsideTheInputIsLeftOut) {
    touch("models/converted/old.obj");
    std::string error;
    const auto jobs = collect({"models"}, true, &error, "models/converted");
    ASSERT_TRUE(jobs) << error;
    for (const Job &job : *jobs) EXPECT_EQ(job.input.find("converted"), std::string::npos) << job.input;
    // Without leaving out the output folder, converted/old.obj would be a seventh job beside the
    // six of the recursive listing.
    EXPECT_EQ(jobs->size(), 6u);
}

// Each case must fail, and its error must contain the expected text. The two clash cases show that
// outputs are compared within one folder and across inputs. The last case shows an input is
// refused even after a good one.
TEST_F(CollectJobs, RefusesWithAReasonNamingTheFiles) {
    const struct {
        std::vector<std::string> inputs;
        bool recursive;
        std::string expected;  // in the message, with the test's folder written as ROOT
    } cases[] = {
        {{"missing.obj"}, false, "cannot read ROOT/missing.obj: no such file or folder"},
        {{"dangling.obj"}, false, "cannot read ROOT/dangling.obj: a link to nothing"},
        {{"models/pipe.obj"}, false, "cannot read ROOT/models/pipe.obj: it is neither a file nor a folder"},
        {{"clash"}, false, "both ROOT/clash/x.obj and ROOT/clash/x.stl would be written to ROOT/out/x.rwx"},
        {{"models", "other"},
         false,
         "both ROOT/models/a.obj and ROOT/other/a.obj would be written to ROOT/out/a.rwx"},
        {{"models", "models/missing"}, true, "cannot read ROOT/models/missing: no such file or folder"},
    };
    for (const auto &[inputs, recursive, expected] : cases) {
        std::string error;
        EXPECT_FALSE(collect(inputs, recursive, &error)) << inputs.front();
        std::string wanted = expected;
        // Replaces each ROOT with the fixture's absolute folder path until none is left.
        for (std::size_t at; (at = wanted.find("ROOT")) != std::string::npos;)
            wanted.replace(at, 4, root_.path());
        EXPECT_NE(error.find(wanted), std::string::npos) << error << "\nwanted: " << wanted;
    }
}

// The match ignores case and any folder part of the name.
TEST(AssimpReadsExtension, AsksAssimpInAnyCase) {
    for (const char *name :
         {"a.obj", "A.OBJ", "dir/b.Stl", "c.ply", "d.glb", "e.gltf", "f.fbx", "g.3ds", "h.off"})
        EXPECT_TRUE(assimpReadsExtension(name)) << name;
    // Rejected: a name with no extension, ".", a name ending in a dot, and a last extension that
    // is not a model format, such as .bak.
    for (const char *name : {"a.txt", "b.png", "c.rwx", "obj", ".", "d.", "e.obj.bak", "f.json"})
        EXPECT_FALSE(assimpReadsExtension(name)) << name;
}

}  // namespace
}  // namespace quarnel::host::batch
