/*
 * Checks the PluginDescriptor that MRDescribeMe writes. The test hands it a buffer prefilled with
 * a pattern that depends on position, 32 bytes longer than the record, and reads the fields back
 * at the literal layout offsets. Fields the module must fill are compared with the loader's
 * handle, fixed text and the export table. Bytes it must leave are compared with the pattern. The
 * same buffer also yields the entry points that scenario runs call through.
 */
#include "tests/windows/host/descriptor.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/windows/host/entry_calls.h"
#include "tests/windows/host/record_layout.h"

namespace quarnel::windows_host {
namespace {

// Bytes past the record, to see that nothing is written beyond it.
constexpr std::size_t kSlack = 32;

// A pattern that differs from byte to byte, so that a field written one
// place off shows.
unsigned char patternAt(std::size_t offset) { return static_cast<unsigned char>(0x5A + 37 * offset); }

// The value is copied through memcpy because an offset into an unsigned char buffer need not be
// aligned for Value.
template <typename Value>
Value valueAt(const Bytes &record, std::size_t offset) {
    Value value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

const void *addressAt(const Bytes &record, std::size_t offset) {
    return valueAt<const void *>(record, offset);
}

std::string hex(const void *address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

void expectBytes(const Bytes &record, std::size_t offset, const char *bytes, std::size_t length,
                 const std::string &what, Report &report) {
    report.expect(std::memcmp(record.data() + offset, bytes, length) == 0,
                  what + " at offset " + std::to_string(offset) + " differs");
}

// The scan stops at the first overwritten byte, so one stray write gives one failure rather than
// one for each byte.
void expectPattern(const Bytes &record, std::size_t from, std::size_t to, Report &report) {
    for (std::size_t offset = from; offset < to; ++offset) {
        if (record[offset] == patternAt(offset)) continue;
        report.fail("byte " + std::to_string(offset) + " was written; bytes " + std::to_string(from) +
                    " to " + std::to_string(to - 1) + " are the host's");
        return;
    }
}

template <typename Function>
Function as(const void *address) {
    // reinterpret_cast cannot remove const, so the const_cast comes first.
    return reinterpret_cast<Function>(const_cast<void *>(address));
}

}  // namespace

Bytes describedRecord(const LoadedDll &dll) {
    Bytes record(layout::kDescriptorSize + kSlack);
    // Offset 0 gets 0x5A, offset 1 gets 0x7F (0x5A + 37) and offset 2 gets 0xA4. The sum wraps
    // modulo 256, so offset 7 gets 0x5D.
    for (std::size_t offset = 0; offset < record.size(); ++offset) record[offset] = patternAt(offset);
    // Without the export the record is returned with every byte still holding the pattern.
    if (auto *function = as<DescribeFunction>(dll.exported("MRDescribeMe")))
        describe(function, record.data());
    return record;
}

// The addresses come from the record's pointer slots, so this reaches the module the way the host
// does.
scenarios::ModuleApi entryPointsIn(const Bytes &record) {
    return scenarios::ModuleApi{as<MRBeginExportFunction>(addressAt(record, layout::kBeginExport)),
                                as<MRBeginLayerFunction>(addressAt(record, layout::kBeginLayer)),
                                as<MRExportPatchFunction>(addressAt(record, layout::kExportPatch)),
                                as<MREndLayerFunction>(addressAt(record, layout::kEndLayer)),
                                as<MREndExportFunction>(addressAt(record, layout::kEndExport))};
}

// The addresses come from GetProcAddress by name, bypassing the descriptor.
scenarios::ModuleApi entryPointsByName(const LoadedDll &dll) {
    return scenarios::ModuleApi{as<MRBeginExportFunction>(dll.exported("MRBeginExport")),
                                as<MRBeginLayerFunction>(dll.exported("MRBeginLayer")),
                                as<MRExportPatchFunction>(dll.exported("MRExportPatch")),
                                as<MREndLayerFunction>(dll.exported("MREndLayer")),
                                as<MREndExportFunction>(dll.exported("MREndExport"))};
}

void checkDescriptor(const LoadedDll &dll, Report &report) {
    // Without the export, every later check would only compare pattern bytes, so one failure is
    // reported instead.
    if (dll.exported("MRDescribeMe") == nullptr) {
        report.fail("the export table has no MRDescribeMe");
        return;
    }
    const Bytes record = describedRecord(dll);
    // Calling-convention faults from describe are drained at once, so they are reported under this
    // step.
    report.expectNoFailures(takeCallFaults());

    // The handle slot must hold the same HMODULE that LoadLibrary returned for this load.
    report.expect(addressAt(record, layout::kModuleHandle) == dll.handle(),
                  "module handle at 0 is " + hex(addressAt(record, layout::kModuleHandle)) +
                      ", the loader's handle is " + hex(dll.handle()));
    // The 17 bytes are the 16 characters plus their terminating NUL.
    expectBytes(record, layout::kDescription, "RenderWare (rwx)", 17, "description", report);
    // Bytes after that NUL, up to the extension, must keep the pattern, so the module must not pad
    // the description field.
    expectPattern(record, layout::kDescription + 17, layout::kExtension, report);
    // "rwx" plus its NUL fills the 4 bytes from kExtension to kHostReserved.
    expectBytes(record, layout::kExtension, "rwx", 4, "extension", report);
    // The host-reserved bytes, up to kAlwaysOne, must come back untouched.
    expectPattern(record, layout::kHostReserved, layout::kAlwaysOne, report);
    report.expect(valueAt<std::int32_t>(record, layout::kAlwaysOne) == 1,
                  "offset " + std::to_string(layout::kAlwaysOne) + " does not hold 1");
    report.expect(valueAt<std::int32_t>(record, layout::kAlwaysZero) == 0,
                  "offset " + std::to_string(layout::kAlwaysZero) + " does not hold 0");

    // Each slot offset is paired with the export whose address it must hold.
    const struct {
        std::size_t offset;
        const char *name;
    } entryPoints[] = {{layout::kBeginExport, "MRBeginExport"},
                       {layout::kBeginLayer, "MRBeginLayer"},
                       {layout::kExportPatch, "MRExportPatch"},
                       {layout::kEndLayer, "MREndLayer"},
                       {layout::kEndExport, "MREndExport"}};
    for (const auto &entry : entryPoints) {
        const void *exported = dll.exported(entry.name);
        report.expect(exported != nullptr, std::string("the export table has no ") + entry.name);
        report.expect(addressAt(record, entry.offset) == exported,
                      "offset " + std::to_string(entry.offset) + " holds " +
                          hex(addressAt(record, entry.offset)) + ", the export table gives " + entry.name +
                          " at " + hex(exported));
    }
    // The 32 slack bytes past kDescriptorSize must all keep the pattern.
    expectPattern(record, layout::kDescriptorSize, record.size(), report);

    // A second call on the same record writes the same bytes.
    Bytes again = record;
    // The copy starts as the filled record, so any byte that differs was changed by the second
    // call.
    describe(as<DescribeFunction>(dll.exported("MRDescribeMe")), again.data());
    report.expect(again == record, "a second MRDescribeMe changed the record");
}

}  // namespace quarnel::windows_host
