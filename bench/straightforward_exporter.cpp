/*
 * Exports a model the plain way through fixed global arrays, as a cost baseline. beginExport
 * resets every store and opens the file. exportPatch copies corner positions into cornerList only
 * in a layer's first pass, and the first endLayer welds them by linear scan and writes the layer's
 * vertices and triangles. The second endLayer writes nothing and the third closes the layer;
 * endExport writes the clump and closes the file. All state is global, so the calls must come in
 * that order, one export at a time.
 */
#include "bench/straightforward_exporter.h"

#include <cstdio>

namespace quarnel::bench::straightforward {
namespace {

struct Position {
    double x, y, z;
};

constexpr int kSlots = 20000;
// Corners are added a whole triangle at a time, so the cap is the largest multiple of 3 not above
// kSlots, 19998, which leaves room for the -1 end marker after the last corner in indexList.
constexpr int kMaxCorners = 3 * (kSlots / 3);
// An x equal to this marks a slot as empty; the first empty slot ends the vertex table.
constexpr double kEmpty = -999.999;

Position cornerList[kSlots];
int cornerCount = 0;
Position weldedVertexTable[kSlots];
int indexList[kSlots];
FILE *outputFile = nullptr;
int layerPass = 0;
int lastLayer = 0;
bool leftOut = false;

void emptyCornerList() {
    for (Position &slot : cornerList) slot = {kEmpty, kEmpty, kEmpty};
    cornerCount = 0;
}

// Scans from the first slot and stops at the slot that holds `p` or at the
// first empty one, whichever comes first.
int scanWeldedVertices(const Position &p) {
    int slot = 0;
    for (; slot < kSlots && weldedVertexTable[slot].x != kEmpty; ++slot) {
        const Position &q = weldedVertexTable[slot];
        if (q.x == p.x && q.y == p.y && q.z == p.z) break;
    }
    return slot;
}

bool isEmpty(int slot) { return slot == kSlots || weldedVertexTable[slot].x == kEmpty; }

void weldAndEmitLayer() {
    for (int i = 0; i < cornerCount; ++i) {
        const int slot = scanWeldedVertices(cornerList[i]);
        // Only slots below kSlots - 1 are filled, so the table holds at most 19999 positions and
        // corners that find it full stay unnumbered.
        if (isEmpty(slot) && slot < kSlots - 1) weldedVertexTable[slot] = cornerList[i];
    }
    for (int i = 0; i < cornerCount; ++i) {
        const int slot = scanWeldedVertices(cornerList[i]);
        // Numbers are 1-based slot positions; 0 marks a corner that was never added.
        indexList[i] = isEmpty(slot) ? 0 : slot + 1;
    }
    indexList[cornerCount] = -1;
    for (int slot = 0; slot < kSlots && weldedVertexTable[slot].x != kEmpty; ++slot) {
        const Position &p = weldedVertexTable[slot];
        std::fprintf(outputFile, "\t\tVertex\t%0.4f\t%0.4f\t%0.4f\r\n", p.x, p.y, p.z);
    }
    for (int i = 0; indexList[i] != -1; i += 3) {
        const int a = indexList[i], b = indexList[i + 1], c = indexList[i + 2];
        // A triangle with an unnumbered corner or two equal numbers is dropped; each kept one is
        // written in both windings.
        if (a == 0 || b == 0 || c == 0 || a == b || b == c || a == c) continue;
        std::fprintf(outputFile, "\t\tTriangle\t%d\t%d\t%d\r\n", a, b, c);
        std::fprintf(outputFile, "\t\tTriangle\t%d\t%d\t%d\r\n", c, b, a);
    }
}

}  // namespace

int32_t beginExport(const char *path) {
    for (int &entry : indexList) entry = -1;
    emptyCornerList();
    for (Position &slot : weldedVertexTable) slot = {kEmpty, kEmpty, kEmpty};
    if (outputFile != nullptr) std::fclose(outputFile);
    outputFile = std::fopen(path, "w");
    if (outputFile == nullptr) return QUARNEL_EXPORT_NOT_OPENED;
    std::fputs("# RenderWare (rwx) exporter\r\n\r\nmodelBegin\r\n", outputFile);
    return QUARNEL_EXPORT_OPENED;
}

void beginLayer(int32_t layer, int32_t) {
    // Out-of-range layers still go through all three passes but write nothing and leave lastLayer
    // unchanged.
    leftOut = layer < 0 || layer >= QUARNEL_LAYER_COUNT;
    if (!leftOut) {
        std::fprintf(outputFile, "\tprotobegin layer%d\r\n", layer);
        lastLayer = layer;
    }
    layerPass = 0;
    emptyCornerList();
}

void exportPatch(const PatchRecord *patch) {
    if (layerPass != 0 || leftOut) return;
    for (int32_t t = 0; t < patch->triangleCount && cornerCount < kMaxCorners; ++t) {
        for (int k = 0; k < 3; ++k) {
            const float *v = patch->vertices + 3 * patch->triangles[3 * t + k];
            cornerList[cornerCount++] = {v[0], v[1], v[2]};
        }
    }
}

int32_t endLayer() {
    if (layerPass == 0) {
        if (!leftOut) weldAndEmitLayer();
        layerPass = 1;
        return QUARNEL_LAYER_ANOTHER_PASS;
    }
    if (layerPass == 1) {
        layerPass = 2;
        return QUARNEL_LAYER_ANOTHER_PASS;
    }
    if (!leftOut) std::fputs("\tprotoend\r\n", outputFile);
    return QUARNEL_LAYER_FINISHED;
}

int32_t endExport() {
    if (outputFile == nullptr) return QUARNEL_EXPORT_FAILED;
    std::fputs("\tclumpbegin\r\n", outputFile);
    // Instances every layer from 0 up to the last one written: if layers 0 and 3 were exported,
    // four lines follow, layer0 to layer3.
    for (int layer = 0; layer <= lastLayer; ++layer)
        std::fprintf(outputFile, "\t\tprotoinstancegeometry layer%d\r\n", layer);
    std::fputs("\tclumpend\r\nmodelend", outputFile);
    const int closed = std::fclose(outputFile);
    outputFile = nullptr;
    return closed == 0 ? QUARNEL_EXPORT_COMPLETE : QUARNEL_EXPORT_FAILED;
}

}  // namespace quarnel::bench::straightforward
