/*
 * Forwards the five entry points and MRDescribeMe through shims. The shims build the host's
 * PatchRecord as raw bytes and, on 32-bit x86, call the module through inline assembly that
 * compares the stack pointer before and after the call. target holds the entry points set by
 * shimsFor, and every shim reads it, so shimsFor must be called before any shim runs. callFaults
 * collects each distinct convention fault until takeCallFaults drains it.
 */
#include "tests/windows/host/entry_calls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tests/windows/host/record_layout.h"

namespace quarnel::windows_host {
namespace {

// Each shimsFor call replaces this, so shims obtained earlier forward to the newest module.
scenarios::ModuleApi target;
std::vector<std::string> callFaults;

#if defined(__i386__)
// Calls `function` with two 32-bit words pushed right to left, the way a
// __cdecl caller does, and measures the stack pointer afterwards. Functions
// of fewer arguments simply leave the extra words alone. Returns eax.
std::uint32_t callChecked(const char *name, const void *function, std::uint32_t first, std::uint32_t second) {
    // Two words are always pushed, whatever the function's arity.
    const std::uint32_t words[2] = {first, second};
    std::uint32_t result, before, after;
    // esi keeps esp from before the pushes. After the call, ecx records esp and esp is restored
    // from esi, so this frame stays balanced whatever the callee removed. edx is clobbered because
    // the callee may change it.
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "pushl 4(%%edi)\n\t"
        "pushl (%%edi)\n\t"
        "call *%%ebx\n\t"
        "movl %%esp, %%ecx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result), "=S"(before), "=c"(after)
        : "b"(function), "D"(words)
        : "edx", "memory", "cc");
    // before - 8 is esp just after the two pushes. A __cdecl callee leaves it there and removed is
    // 0. A callee that pops two words returns esp to before, and removed is 8.
    const std::uint32_t removed = after - (before - 8);
    if (removed == 0) return result;
    const std::string fault = std::string(name) + " removed " + std::to_string(removed) +
                              " bytes of arguments itself; the caller must remove them (__cdecl)";
    // Only the first occurrence of each message is kept, so a scenario with many calls reports a
    // fault once.
    if (std::find(callFaults.begin(), callFaults.end(), fault) == callFaults.end())
        callFaults.push_back(fault);
    return result;
}

template <typename Function>
const void *address(Function function) {
    return reinterpret_cast<const void *>(function);
}

std::uint32_t word(const void *pointer) {
    // Pointers are 32 bits wide on this path, so the narrowing loses nothing.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}
std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }
#endif

template <typename Value>
void put(unsigned char *record, std::size_t offset, Value value) {
    std::memcpy(record + offset, &value, sizeof value);
}

std::int32_t QUARNEL_CALL beginExport(const char *path) {
#if defined(__i386__)
    return static_cast<std::int32_t>(
        callChecked("MRBeginExport", address(target.beginExport), word(path), 0));
#else
    return target.beginExport(path);
#endif
}

void QUARNEL_CALL beginLayer(std::int32_t layer, std::int32_t value) {
#if defined(__i386__)
    callChecked("MRBeginLayer", address(target.beginLayer), word(layer), word(value));
#else
    target.beginLayer(layer, value);
#endif
}

void QUARNEL_CALL exportPatch(const PatchRecord *patch) {
    // The host's record: its own bytes hold a pattern the module must not
    // read; the fields sit at the layout's offsets.
    alignas(8) unsigned char record[layout::kPatchRecordSize];
    // The fill covers every byte the shim does not set, including the kNotRead slot, so the module
    // sees host-owned bytes there.
    std::memset(record, 0xA5, sizeof record);
    put(record, layout::kHostValue, patch->hostValue);
    put(record, layout::kTriangleCount, patch->triangleCount);
    put(record, layout::kVertices, patch->vertices);
    put(record, layout::kTriangles, patch->triangles);
#if defined(__i386__)
    // The module gets the address of this byte-built record, never the PatchRecord the scenario
    // passed in.
    callChecked("MRExportPatch", address(target.exportPatch), word(record), 0);
#else
    target.exportPatch(reinterpret_cast<const PatchRecord *>(record));
#endif
}

std::int32_t QUARNEL_CALL endLayer() {
#if defined(__i386__)
    return static_cast<std::int32_t>(callChecked("MREndLayer", address(target.endLayer), 0, 0));
#else
    return target.endLayer();
#endif
}

std::int32_t QUARNEL_CALL endExport() {
#if defined(__i386__)
    return static_cast<std::int32_t>(callChecked("MREndExport", address(target.endExport), 0, 0));
#else
    return target.endExport();
#endif
}

}  // namespace

scenarios::ModuleApi shimsFor(const scenarios::ModuleApi &module) {
    target = module;
    return scenarios::ModuleApi{beginExport, beginLayer, exportPatch, endLayer, endExport};
}

void describe(DescribeFunction function, unsigned char *record) {
#if defined(__i386__)
    callChecked("MRDescribeMe", address(function), word(record), 0);
#else
    function(reinterpret_cast<PluginDescriptor *>(record));
#endif
}

std::vector<std::string> takeCallFaults() {
    std::vector<std::string> faults;
    // The swap returns the collected faults and leaves callFaults empty for the next step.
    faults.swap(callFaults);
    return faults;
}

}  // namespace quarnel::windows_host
