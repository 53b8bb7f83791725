// A fuzz input decoded into a program of entry-point calls. Decoding is kept
// apart from running, so that one program drives the module, the reference
// exporter and the result model alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/scenarios/scenarios.h"

namespace quarnel::fuzz {

enum class CallKind : std::uint8_t { BeginExport, BeginLayer, ExportPatch, EndLayer, EndExport, DescribeMe };

struct Call {
    CallKind kind;
    // BeginExport: false names a file in a missing folder, which cannot open.
    bool openable = true;
    std::int32_t layer = 0;
    std::int32_t value = 0;
    std::size_t patch = 0;  // ExportPatch: index into Program::patches
};

// Which file operation the memory files make fail, counted from 1 over the
// whole program; 0 for none.
enum class FaultKind : std::uint8_t { None, Open, Write, Close };

struct Program {
    FaultKind fault = FaultKind::None;
    std::uint32_t faultAt = 0;
    std::vector<scenarios::Patch> patches;
    std::vector<Call> calls;
};

Program decodeProgram(const std::uint8_t *data, std::size_t size);

// Corners the program's patches can deliver at most: a bound on the work of
// a linear-scan weld.
std::size_t cornerBound(const Program &program);

}  // namespace quarnel::fuzz
