/*
 * Writes the model file's fixed frame through the output buffer. beginModelFile opens the file and
 * writes the header, writePrototypeOpening and writePrototypeClosing bracket each prototype block,
 * and endModelFile appends the clump and the closing text and then closes the file.
 */
#include "rwx/export_frame.h"

#include <cstring>

#include "rwx/model_text.h"
#include "rwx/output_file.h"

namespace quarnel::rwx {
namespace {

void writeLayerLine(const char *prefix, std::size_t prefixLength, std::int32_t layer) {
    // Reserves the prefix, one digit and CR LF; layer 3 gives the prefix, "3" and "\r\n".
    char *out = reserveOutput(prefixLength + 3);
    std::memcpy(out, prefix, prefixLength);
    out[prefixLength] = static_cast<char>('0' + layer);
    std::memcpy(out + prefixLength + 1, kLineEnd, 2);
    commitOutput(out + prefixLength + 3);
}

}  // namespace

bool beginModelFile(const char *path) {
    if (!openOutputFile(path)) return false;
    writeOutput(kHeaderBlock);
    return true;
}

void writePrototypeOpening(std::int32_t layer) {
    writeLayerLine(kPrototypeOpeningPrefix, sizeof kPrototypeOpeningPrefix - 1, layer);
}

void writePrototypeClosing() { writeOutput(kPrototypeClosingLine); }

bool endModelFile(std::int32_t lastLayer) {
    if (!outputFileIsOpen()) return false;
    writeOutput(kClumpOpening);
    for (std::int32_t layer = 0; layer <= lastLayer; ++layer)
        writeLayerLine(kInstancePrefix, sizeof kInstancePrefix - 1, layer);
    writeOutput(kClumpClosingAndKeyword);
    return closeOutputFile();
}

}  // namespace quarnel::rwx
