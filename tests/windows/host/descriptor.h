// MRDescribeMe as the host sees it: the raw bytes of its own record.
#pragma once

#include <vector>

#include "tests/scenarios/scenarios.h"
#include "tests/windows/host/loaded_dll.h"
#include "tests/windows/host/report.h"

namespace quarnel::windows_host {

using Bytes = std::vector<unsigned char>;

// A pattern-filled buffer, longer than the record, after MRDescribeMe.
Bytes describedRecord(const LoadedDll &dll);

// The five entry points that the record's bytes name.
scenarios::ModuleApi entryPointsIn(const Bytes &record);

// The five entry points that the export table names.
scenarios::ModuleApi entryPointsByName(const LoadedDll &dll);

// Checks every byte that MRDescribeMe writes, and every byte it must leave.
void checkDescriptor(const LoadedDll &dll, Report &report);

}  // namespace quarnel::windows_host
