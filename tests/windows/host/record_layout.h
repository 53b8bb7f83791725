// The byte layouts of the host's records, as literal offsets. The host reads
// and builds its records through these numbers only, never through the
// public header's structs, so a wrong header cannot check itself.
#pragma once

#include <cstddef>

namespace quarnel::windows_host::layout {

#if defined(_WIN64)
inline constexpr std::size_t kPointerSize = 8;
// PluginDescriptor
inline constexpr std::size_t kModuleHandle = 0;
// On 64-bit, the description follows the 8-byte handle and spans 64 bytes (8 to 71). The extension
// takes 72 to 75.
inline constexpr std::size_t kDescription = 8;
inline constexpr std::size_t kExtension = 72;
inline constexpr std::size_t kHostReserved = 76;
inline constexpr std::size_t kAlwaysOne = 80;
inline constexpr std::size_t kAlwaysZero = 84;
// The five 8-byte entry-point slots run from 88 to 127, which is why kDescriptorSize is 128.
inline constexpr std::size_t kBeginExport = 88;
inline constexpr std::size_t kBeginLayer = 96;
inline constexpr std::size_t kExportPatch = 104;
inline constexpr std::size_t kEndLayer = 112;
inline constexpr std::size_t kEndExport = 120;
inline constexpr std::size_t kDescriptorSize = 128;
// PatchRecord
inline constexpr std::size_t kHostValue = 192;
inline constexpr std::size_t kTriangleCount = 196;
inline constexpr std::size_t kVertices = 200;
// kNotRead is a pointer-sized slot between vertices and triangles: 208 to 215 here, so triangles
// ends at 223.
inline constexpr std::size_t kNotRead = 208;
inline constexpr std::size_t kTriangles = 216;
inline constexpr std::size_t kPatchRecordSize = 224;
#else
inline constexpr std::size_t kPointerSize = 4;
// PluginDescriptor
inline constexpr std::size_t kModuleHandle = 0;
// On 32-bit, the 4-byte handle moves the description to 4 to 67. The five 4-byte slots then run
// from 84 to 103, giving a size of 104.
inline constexpr std::size_t kDescription = 4;
inline constexpr std::size_t kExtension = 68;
inline constexpr std::size_t kHostReserved = 72;
inline constexpr std::size_t kAlwaysOne = 76;
inline constexpr std::size_t kAlwaysZero = 80;
inline constexpr std::size_t kBeginExport = 84;
inline constexpr std::size_t kBeginLayer = 88;
inline constexpr std::size_t kExportPatch = 92;
inline constexpr std::size_t kEndLayer = 96;
inline constexpr std::size_t kEndExport = 100;
inline constexpr std::size_t kDescriptorSize = 104;
// PatchRecord
inline constexpr std::size_t kHostValue = 192;
inline constexpr std::size_t kTriangleCount = 196;
inline constexpr std::size_t kVertices = 200;
// Here vertices takes 200 to 203, kNotRead 204 to 207 and triangles 208 to 211, giving 212.
inline constexpr std::size_t kNotRead = 204;
inline constexpr std::size_t kTriangles = 208;
inline constexpr std::size_t kPatchRecordSize = 212;
#endif

// This stops the table chosen by _WIN64 from being used in a build whose pointers are a different
// width.
static_assert(sizeof(void *) == kPointerSize, "the layout table matches the build");

}  // namespace quarnel::windows_host::layout
