// How the host calls into the module. Every call goes through a shim that
// hands the module what the real host hands it: PatchRecords built as raw
// bytes at the literal offsets of the host's layout. On 32-bit Windows each
// shim also checks that the called function left its arguments on the stack
// for the caller to remove, which a plain __cdecl call through a function
// pointer cannot see.
#pragma once

#include <string>
#include <vector>

#include "quarnel.h"
#include "tests/scenarios/scenarios.h"

namespace quarnel::windows_host {

using DescribeFunction = void(QUARNEL_CALL *)(PluginDescriptor *);

// Entry points that forward to `module`'s. One module at a time.
scenarios::ModuleApi shimsFor(const scenarios::ModuleApi &module);

// MRDescribeMe on the host's raw record, with the same check.
void describe(DescribeFunction function, unsigned char *record);

// The calling-convention faults seen since the last call, each once, then
// forgotten.
std::vector<std::string> takeCallFaults();

}  // namespace quarnel::windows_host
