// The fuzz target: every input is a program of entry-point calls, in any
// order and with any values the contract allows. The module runs it in
// process through its exported functions, writing into memory files; the
// result model says what each call must answer; the reference exporter, where
// the input is small enough for its linear scan, must write the same bytes;
// and a second run with one injected file fault must answer -1 for the hit
// export and leave a clean prefix of the clean run's file.
//
// Each input starts with a fixed prologue (one complete export of an empty
// layer 0) on the module and on the reference, so that every input finds
// both in the same state whatever ran before it, and a saved input
// reproduces on its own.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/call_program.h"
#include "fuzz/export_model.h"
#include "fuzz/memory_files.h"
#include "fuzz/program_runner.h"
#include "reader/rwx_reader.h"
#include "quarnel.h"
#include "tests/support/reference_exporter.h"

namespace quarnel::fuzz {
namespace {

namespace fs = std::filesystem;

// The reference's weld scans its table twice per corner; above this many
// corners it would dominate the run, and the model alone checks the answers.
constexpr std::size_t kReferenceCornerLimit = 3000;

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "quarnel fuzz: %s\n", what.c_str());
    std::abort();
}

void check(bool ok, const std::string &what) {
    if (!ok) fail(what);
}

const char *callName(const Program &program, std::size_t index) {
    if (index >= program.calls.size()) return "closing MREndExport";
    static const char *const kNames[] = {"MRBeginExport", "MRBeginLayer", "MRExportPatch",
                                         "MREndLayer",    "MREndExport",  "MRDescribeMe"};
    return kNames[static_cast<int>(program.calls[index].kind)];
}

// The reference writes real files; a folder in memory-backed storage where
// there is one keeps that cheap.
class Workspace {
  public:
    Workspace() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "quarnel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a temporary folder");
        path_ = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

const std::string &workspace() {
    static const Workspace folder;
    return folder.path();
}

struct ApiDriver {
    scenarios::ModuleApi api;
    void(QUARNEL_CALL *describe)(PluginDescriptor *);

    std::int32_t beginExport(const char *path) { return api.beginExport(path); }
    void beginLayer(std::int32_t layer, std::int32_t value) { api.beginLayer(layer, value); }
    void exportPatch(const PatchRecord *patch) { api.exportPatch(patch); }
    std::int32_t endLayer() { return api.endLayer(); }
    std::int32_t endExport() { return api.endExport(); }

    void describeMe() {
        PluginDescriptor descriptor;
        std::memset(&descriptor, 0x5C, sizeof descriptor);
        describe(&descriptor);
        check(std::strcmp(descriptor.description, "RenderWare (rwx)") == 0 &&
                  std::strcmp(descriptor.extension, "rwx") == 0 &&
                  descriptor.beginExport == api.beginExport && descriptor.endExport == api.endExport,
              "MRDescribeMe fills the wrong fields");
        for (std::size_t i = 17; i < sizeof descriptor.description; ++i)
            check(descriptor.description[i] == 0x5C, "MRDescribeMe writes the host's bytes");
    }
};

ApiDriver moduleDriver() {
    return {{MRBeginExport, MRBeginLayer, MRExportPatch, MREndLayer, MREndExport}, MRDescribeMe};
}

ApiDriver referenceDriver() {
    return {{reference::beginExport, reference::beginLayer, reference::exportPatch, reference::endLayer,
             reference::endExport},
            reference::describeMe};
}

struct ModuleRun {
    RunRecord record;
    std::map<std::string, MemoryFile> files;
};

ModuleRun runModule(const Program &program, FaultKind fault, std::uint32_t faultAt) {
    ApiDriver module = moduleDriver();
    {
        MemoryFiles prologueFiles(FaultKind::None, 0);
        check(runPrologue(module, workspace()), "the module's prologue gave an unusual answer");
    }
    MemoryFiles files(fault, faultAt);
    ModuleRun run{runProgram(module, program, workspace()), {}};
    check(!files.anyOpen(), "a file stays open after MREndExport");
    run.files = files.files();
    return run;
}

void checkResults(const Program &program, const RunRecord &actual, const RunRecord &expected,
                  const char *who) {
    for (std::size_t i = 0; i < expected.results.size(); ++i)
        if (actual.results[i] != expected.results[i])
            fail(std::string(who) + ": call " + std::to_string(i) + " (" + callName(program, i) +
                 ") answered " + std::to_string(actual.results[i]) + ", expected " +
                 std::to_string(expected.results[i]));
}

// One export of the clean run, followed from its MRBeginExport: whether
// every call so far came in the usual order, and the layers it began.
struct Session {
    bool active = false;
    std::string path;
    bool usual = true;
    int passes = 3;
    std::int32_t lastLayerInFile = -1;
    std::vector<std::int32_t> layers;
};

void checkWellFormed(const Session &session, const std::string &bytes, std::int32_t lastLayer) {
    std::string error;
    const auto model = reader::parseModel(bytes, &error);
    check(model.has_value(), session.path + " does not parse: " + error);
    check(model->complete, session.path + " lacks its closing keyword");
    check(model->prototypes.size() == session.layers.size(), session.path + " has the wrong prototype count");
    for (std::size_t i = 0; i < session.layers.size(); ++i) {
        const reader::Prototype &prototype = model->prototypes[i];
        check(prototype.layer == session.layers[i] && prototype.closed,
              session.path + ": prototype " + std::to_string(i) + " is not layer " +
                  std::to_string(session.layers[i]) + " or not closed");
        check(prototype.vertices.size() <= QUARNEL_MAX_EXPORT_POSITIONS,
              session.path + ": too many vertices");
    }
    check(model->instancedLayers.size() == static_cast<std::size_t>(lastLayer) + 1,
          session.path + " instances the wrong layers");
}

// Exports made in the usual calling order must give files that the reader
// takes as complete, with one prototype per layer 0 to 7 begun.
void checkUsualExports(const Program &program, const ModuleRun &run) {
    Session session;
    std::int32_t lastLayer = 0;
    for (std::size_t i = 0; i <= program.calls.size(); ++i) {
        const CallKind kind = i < program.calls.size() ? program.calls[i].kind : CallKind::EndExport;
        if (kind == CallKind::BeginExport) {
            session = Session{};
            session.active = run.record.results[i] == QUARNEL_EXPORT_OPENED;
            session.path = run.record.paths[i];
        } else if (kind == CallKind::BeginLayer) {
            const std::int32_t layer = program.calls[i].layer;
            const bool inRange = layer >= 0 && layer < QUARNEL_LAYER_COUNT;
            if (inRange) lastLayer = layer;
            if (!session.active) continue;
            session.usual = session.usual && session.passes == 3;
            if (inRange) {
                session.usual = session.usual && layer > session.lastLayerInFile;
                session.lastLayerInFile = layer;
                session.layers.push_back(layer);
            }
            session.passes = 0;
        } else if (kind == CallKind::ExportPatch || kind == CallKind::EndLayer) {
            if (!session.active) continue;
            session.usual = session.usual && session.passes < 3;
            if (kind == CallKind::EndLayer) ++session.passes;
        } else if (kind == CallKind::EndExport) {
            if (session.active && session.usual && session.passes == 3)
                checkWellFormed(session, run.files.at(session.path).bytes, lastLayer);
            session.active = false;
        }
    }
}

void compareWithReference(const Program &program, const ModuleRun &run, const RunRecord &expected) {
    reference::reload();
    ApiDriver driver = referenceDriver();
    check(runPrologue(driver, workspace()), "the reference's prologue gave an unusual answer");
    const RunRecord record = runProgram(driver, program, workspace());
    reference::reload();
    checkResults(program, record, expected, "the reference against the model");
    for (const auto &[path, file] : run.files) {
        const auto bytes = reader::readFile(path);
        check(bytes.has_value(), "the reference wrote no " + path);
        check(*bytes == file.bytes, path + " differs from the reference's");
    }
}

// The same program with one file operation failing: the export it hits
// answers -1 and keeps a clean prefix; everything else is as in the clean run.
void checkFaultedRun(const Program &program, const ModuleRun &clean, const RunRecord &expected) {
    const ModuleRun run = runModule(program, program.fault, program.faultAt);
    std::string openPath;
    for (std::size_t i = 0; i < expected.results.size(); ++i) {
        const CallKind kind = i < program.calls.size() ? program.calls[i].kind : CallKind::EndExport;
        std::int32_t wanted = expected.results[i];
        if (kind == CallKind::BeginExport) {
            openPath.clear();
            const std::string &path = run.record.paths[i];
            const bool refused = expected.results[i] == QUARNEL_EXPORT_OPENED && !run.files.contains(path);
            if (refused) wanted = QUARNEL_EXPORT_NOT_OPENED;
            if (run.record.results[i] == QUARNEL_EXPORT_OPENED) openPath = path;
        } else if (kind == CallKind::EndExport) {
            if (openPath.empty() || run.files.at(openPath).faulted) wanted = QUARNEL_EXPORT_FAILED;
            openPath.clear();
        }
        if (run.record.results[i] != wanted)
            fail("with a fault: call " + std::to_string(i) + " (" + callName(program, i) + ") answered " +
                 std::to_string(run.record.results[i]) + ", expected " + std::to_string(wanted));
    }
    for (const auto &[path, file] : run.files) {
        const std::string &full = clean.files.at(path).bytes;
        if (file.faulted && program.fault == FaultKind::Write) {
            check(file.bytes.size() < full.size() && full.starts_with(file.bytes),
                  path + " is not a clean prefix after the failed write");
            check(file.writesAfterFault == 0, path + " was written after a failed write");
        } else {
            check(file.bytes == full, path + " differs from the clean run's");
        }
    }
}

}  // namespace

int runInput(const std::uint8_t *data, std::size_t size) {
    const Program program = decodeProgram(data, size);
    ExportModel model;
    const RunRecord expected = runProgram(model, program, workspace());

    const ModuleRun clean = runModule(program, FaultKind::None, 0);
    checkResults(program, clean.record, expected, "the module against the model");
    for (const auto &[path, file] : clean.files) check(!file.faulted, "a fault in the clean run");
    checkUsualExports(program, clean);
    if (cornerBound(program) <= kReferenceCornerLimit) compareWithReference(program, clean, expected);
    if (program.fault != FaultKind::None) checkFaultedRun(program, clean, expected);
    return 0;
}

}  // namespace quarnel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return quarnel::fuzz::runInput(data, size);
}
