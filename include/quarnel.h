/*
 * quarnel.h - the plug-in interface of quarnel, an RWX (RenderWare script)
 * export module.
 *
 * Copyright (c) 2026 the quarnel developers. MIT License: see LICENSE.
 *
 * A host loads the module (quarnel.dll on Windows, quarnel.so on Linux),
 * calls MRDescribeMe to learn its description, file extension and export
 * entry points, and then drives each export through five entry points:
 *
 *   MRBeginExport(path)                         once, opens the file
 *   for each layer 0..7, in increasing order:
 *     MRBeginLayer(layer, value)
 *     repeat while MREndLayer() returns 0:      three passes in all
 *       MRExportPatch(patch) for every patch of the layer
 *       MREndLayer()
 *   MREndExport()                               once, closes the file
 *
 * The module keeps all of its state in module-wide storage: the entry points
 * are neither reentrant nor thread-safe. Call them from one thread, one call
 * at a time, one export at a time. Two pieces of that state carry over from
 * one export to the next within a load of the module: the pass counter of
 * the last layer and the number of the last layer begun (see MREndLayer and
 * MREndExport). If the module is unloaded while an export's file is open,
 * the file is written out and closed as it stands, without its closing block.
 *
 * Calls that write while no file is open (before the first MRBeginExport,
 * after one that returned 0, after MREndExport) write nothing and do no harm.
 *
 * Only the C standard library's fixed-width integer types are used; the
 * header compiles as C99 and as C++.
 */
#ifndef QUARNEL_H
#define QUARNEL_H

#include <stddef.h>
#include <stdint.h>

/* The calling convention of the six entry points: the caller removes the
 * arguments (cdecl on 32-bit Windows, the platform default elsewhere). */
#if defined(_WIN32) && !defined(_WIN64)
#define QUARNEL_CALL __cdecl
#else
#define QUARNEL_CALL
#endif

/* How a declaration leaves the module. On Windows the module's .def file
 * names the exports, so declarations carry nothing; on ELF platforms the
 * module is built with hidden visibility and the entry points opt back in. */
#if defined(_WIN32)
#define QUARNEL_EXPORT
#elif defined(__GNUC__)
#define QUARNEL_EXPORT __attribute__((visibility("default")))
#else
#define QUARNEL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Capacities, fixed when the module is built. */
enum {
    /* Triangles collected from one layer's first pass: the corner store
     * holds 19998 corners, and a layer takes whole triangles only,
     * 3 x 6666. Further triangles of the layer are left out and the export
     * is reported incomplete. */
    QUARNEL_MAX_LAYER_TRIANGLES = 6666,
    /* Distinct vertex positions in one export: the welded vertex table
     * holds 19999. A corner at a new position beyond this is left without a
     * vertex, its triangle is not written, and the export is reported
     * incomplete. */
    QUARNEL_MAX_EXPORT_POSITIONS = 19999,
    /* Layers are numbered 0 to 7; any other number is left out of the file. */
    QUARNEL_LAYER_COUNT = 8
};

/* Results of MRBeginExport. */
enum { QUARNEL_EXPORT_NOT_OPENED = 0, QUARNEL_EXPORT_OPENED = 1 };
/* Results of MREndLayer. */
enum { QUARNEL_LAYER_ANOTHER_PASS = 0, QUARNEL_LAYER_FINISHED = 1 };
/* Results of MREndExport. */
enum { QUARNEL_EXPORT_COMPLETE = 0, QUARNEL_EXPORT_FAILED = -1 };

struct PatchRecord;

typedef int32_t(QUARNEL_CALL *MRBeginExportFunction)(const char *path);
typedef void(QUARNEL_CALL *MRBeginLayerFunction)(int32_t layer, int32_t value);
typedef void(QUARNEL_CALL *MRExportPatchFunction)(const struct PatchRecord *patch);
typedef int32_t(QUARNEL_CALL *MREndLayerFunction)(void);
typedef int32_t(QUARNEL_CALL *MREndExportFunction)(void);

/*
 * PluginDescriptor: the host's record that MRDescribeMe fills. The host owns
 * it. The module writes exactly the fields marked "module" and leaves every
 * other byte as the host left it. Offsets: 32-bit / 64-bit platforms.
 */
typedef struct PluginDescriptor {
    /* 0 / 0, module: the module handle (HINSTANCE on Windows, the load base
     * address on Linux). */
    void *moduleHandle;
    /* 4 / 8, module: "RenderWare (rwx)" and its zero byte, the first 17
     * bytes; the 47 bytes after them are the host's. */
    char description[64];
    /* 68 / 72, module: "rwx" and its zero byte, the file-name extension. */
    char extension[4];
    /* 72 / 76, host: never written by the module. */
    unsigned char hostReserved[4];
    /* 76 / 80, module: always 1. Its meaning is the host's. */
    int32_t alwaysOne;
    /* 80 / 84, module: always 0. Its meaning is the host's. */
    int32_t alwaysZero;
    /* 84 / 88, module: the five export entry points, the same functions that
     * the module exports under these names. */
    MRBeginExportFunction beginExport;
    MRBeginLayerFunction beginLayer;   /* 88 / 96 */
    MRExportPatchFunction exportPatch; /* 92 / 104 */
    MREndLayerFunction endLayer;       /* 96 / 112 */
    MREndExportFunction endExport;     /* 100 / 120 */
} PluginDescriptor;

/*
 * PatchRecord: one tessellated patch, owned by the host and read by
 * MRExportPatch during the call only. Offsets: 32-bit / 64-bit platforms.
 */
typedef struct PatchRecord {
    /* 0 / 0: the host's own data; never read. */
    unsigned char hostData[192];
    /* 192 / 192: a host value; never read. */
    int32_t hostValue;
    /* 196 / 196: the number of triangles. 0 or less delivers nothing, and
     * then neither array is read. */
    int32_t triangleCount;
    /* 200 / 200: the vertex array, x, y, z single-precision floats per vertex. */
    const float *vertices;
    /* 204 / 208: never read. */
    const void *notRead;
    /* 208 / 216: the triangle array, triangleCount x 3 vertex indices into
     * the vertex array, counted from 0. They must lie within the array. */
    const int32_t *triangles;
} PatchRecord;

#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QUARNEL_STATIC_ASSERT _Static_assert
#elif defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define QUARNEL_STATIC_ASSERT static_assert
#endif

#ifdef QUARNEL_STATIC_ASSERT
#if UINTPTR_MAX == 0xFFFFFFFFu
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, moduleHandle) == 0, "handle at 0");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, description) == 4, "description at 4");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, extension) == 68, "extension at 68");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, hostReserved) == 72, "host bytes at 72");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, alwaysOne) == 76, "1 at 76");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, alwaysZero) == 80, "0 at 80");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, beginExport) == 84, "begin export at 84");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, beginLayer) == 88, "begin layer at 88");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, exportPatch) == 92, "export patch at 92");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, endLayer) == 96, "end layer at 96");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, endExport) == 100, "end export at 100");
QUARNEL_STATIC_ASSERT(sizeof(PluginDescriptor) == 104, "descriptor is 104 bytes");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, hostValue) == 192, "host value at 192");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, triangleCount) == 196, "triangle count at 196");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, vertices) == 200, "vertices at 200");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, notRead) == 204, "unread bytes at 204");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, triangles) == 208, "triangles at 208");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, moduleHandle) == 0, "handle at 0");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, description) == 8, "description at 8");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, extension) == 72, "extension at 72");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, hostReserved) == 76, "host bytes at 76");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, alwaysOne) == 80, "1 at 80");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, alwaysZero) == 84, "0 at 84");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, beginExport) == 88, "begin export at 88");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, beginLayer) == 96, "begin layer at 96");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, exportPatch) == 104, "export patch at 104");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, endLayer) == 112, "end layer at 112");
QUARNEL_STATIC_ASSERT(offsetof(PluginDescriptor, endExport) == 120, "end export at 120");
QUARNEL_STATIC_ASSERT(sizeof(PluginDescriptor) == 128, "descriptor is 128 bytes");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, hostValue) == 192, "host value at 192");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, triangleCount) == 196, "triangle count at 196");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, vertices) == 200, "vertices at 200");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, notRead) == 208, "unread bytes at 208");
QUARNEL_STATIC_ASSERT(offsetof(PatchRecord, triangles) == 216, "triangles at 216");
#endif
#endif

/*
 * MRDescribeMe: fills the descriptor's module fields (see PluginDescriptor),
 * the same bytes on every call. May be called at any time after the load and
 * as often as the host likes; it changes no export state. The descriptor is
 * the host's and must be at least sizeof(PluginDescriptor) bytes.
 */
QUARNEL_EXPORT void QUARNEL_CALL MRDescribeMe(PluginDescriptor *descriptor);

/*
 * MRBeginExport: starts an export. Empties the module's stores, creates the
 * file at path (or empties an existing one) and writes the file's header.
 * path is a zero-terminated narrow-character path, read during the call.
 * Returns 1 when the file is open. Returns 0 when it cannot be opened: then
 * nothing is written, an existing file is left as it was, and the export is
 * over (make no further call for it, MREndExport included).
 * Called while an earlier export's file is still open, it first writes out
 * and closes that file as it stands, without its closing block.
 */
QUARNEL_EXPORT int32_t QUARNEL_CALL MRBeginExport(const char *path);

/*
 * MRBeginLayer: starts layer `layer` (0 to 7) and its first pass. Layers are
 * begun in increasing order from 0, so that the closing block, which
 * instances layers 0 up to the last layer begun, names exactly the layers
 * written. `value` is accepted and has no effect. A layer number outside 0
 * to 7 (compared unsigned) is left out of the file: its passes run, but
 * nothing of it is collected or written, and if its first pass delivers a
 * triangle the export is reported incomplete.
 * Called before an earlier layer's third MREndLayer, it starts the new layer
 * all the same; the earlier layer's block is then never closed.
 */
QUARNEL_EXPORT void QUARNEL_CALL MRBeginLayer(int32_t layer, int32_t value);

/*
 * MRExportPatch: hands over one patch of the current layer. The record and
 * its arrays are read during the call only; the module keeps no pointer into
 * them. Patches of the first pass are collected; those of the second and
 * third passes are ignored and not read. A triangle with a corner whose
 * coordinate is not finite, or one beyond QUARNEL_MAX_LAYER_TRIANGLES in the
 * layer, is left out and the export is reported incomplete.
 */
QUARNEL_EXPORT void QUARNEL_CALL MRExportPatch(const PatchRecord *patch);

/*
 * MREndLayer: ends a pass over the current layer. Returns 0 (make another
 * pass) after the first and second passes and 1 (layer finished) after the
 * third. The first writes the layer's vertices and triangles; the third
 * writes the layer's closing line. Called again after it returned 1, it
 * writes the closing line again and returns 1. The pass counter starts at the
 * first pass when the module is loaded and keeps its value across exports:
 * patches and MREndLayer calls made before the first MRBeginLayer of an
 * export continue the last layer of the previous one.
 */
QUARNEL_EXPORT int32_t QUARNEL_CALL MREndLayer(void);

/*
 * MREndExport: ends the export: writes the closing block and keyword, closes
 * the file and releases it whatever happens. The closing block instances
 * layers 0 up to the last layer numbered 0 to 7 begun in this load of the
 * module, which may have been begun in an earlier export (layer 0 when none
 * was). Returns 0 when the whole model
 * reached the file, and -1 when any write or the close failed, when the
 * export was incomplete (see MRBeginLayer, MRExportPatch and
 * QUARNEL_MAX_EXPORT_POSITIONS), or when no file was open (before any
 * MRBeginExport, after one that returned 0, or a second MREndExport).
 */
QUARNEL_EXPORT int32_t QUARNEL_CALL MREndExport(void);

#ifdef __cplusplus
}
#endif

#endif /* QUARNEL_H */
