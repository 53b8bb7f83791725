// Runs a decoded program against anything with the entry points' shape: the
// module, the reference exporter or the result model.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/call_program.h"
#include "quarnel.h"

namespace quarnel::fuzz {

// The result recorded for calls that return nothing.
inline constexpr std::int32_t kNoResult = INT32_MIN;

struct RunRecord {
    std::vector<std::int32_t> results;  // one per call, the epilogue last
    std::vector<std::string> paths;     // the path of each BeginExport, else ""
};

// The path a program's BeginExport number `index` opens under `folder`:
// a file of its own, or one in a folder that does not exist.
inline std::string exportPath(const std::string &folder, std::size_t index, bool openable) {
    return openable ? folder + "/e" + std::to_string(index) + ".rwx" : folder + "/missing/x.rwx";
}

inline PatchRecord patchRecord(const scenarios::Patch &patch) {
    PatchRecord record;
    // The bytes the module must not read get a pattern, not zeros.
    std::memset(&record, 0xA5, sizeof record);
    record.hostValue = patch.hostValue;
    record.triangleCount = patch.triangleCount;
    record.vertices = patch.vertices.data();
    record.triangles = patch.triangles.data();
    return record;
}

// Brings a module or the reference to one known state whatever the previous
// input left: no file open, no layer pending, the stores empty, lastLayer 0,
// the pass machine finished. Returns false when an answer was not the usual.
template <typename Driver>
bool runPrologue(Driver &driver, const std::string &folder) {
    const std::string path = folder + "/prologue.rwx";
    bool usual = driver.beginExport(path.c_str()) == QUARNEL_EXPORT_OPENED;
    driver.beginLayer(0, 0);
    for (std::int32_t expected : {0, 0, 1}) usual = driver.endLayer() == expected && usual;
    return driver.endExport() == QUARNEL_EXPORT_COMPLETE && usual;
}

// Runs every call of the program, then one more MREndExport so that no file
// stays open.
template <typename Driver>
RunRecord runProgram(Driver &driver, const Program &program, const std::string &folder) {
    RunRecord record;
    std::size_t exports = 0;
    for (const Call &call : program.calls) {
        std::int32_t result = kNoResult;
        std::string path;
        switch (call.kind) {
        case CallKind::BeginExport:
            path = exportPath(folder, exports++, call.openable);
            result = driver.beginExport(path.c_str());
            break;
        case CallKind::BeginLayer:
            driver.beginLayer(call.layer, call.value);
            break;
        case CallKind::ExportPatch: {
            const PatchRecord patch = patchRecord(program.patches[call.patch]);
            driver.exportPatch(&patch);
            break;
        }
        case CallKind::EndLayer:
            result = driver.endLayer();
            break;
        case CallKind::EndExport:
            result = driver.endExport();
            break;
        case CallKind::DescribeMe:
            driver.describeMe();
            break;
        }
        record.results.push_back(result);
        record.paths.push_back(std::move(path));
    }
    record.results.push_back(driver.endExport());
    record.paths.emplace_back();
    return record;
}

}  // namespace quarnel::fuzz
