/*
 * Builds small model files for the preview tests in two ways. box and boxCorners give a closed box
 * as one patch of float vertices and index triangles. exportModel writes layers of such patches
 * through the loaded module. modelText assembles a file's text directly from blocks, with CRLF
 * line endings, writing each triangle in both windings and optionally a clump. box depends on
 * boxCorners numbering the corners by bits, so the triangle table stays valid only while that
 * numbering does.
 */
#include "tests/preview/model_files.h"

#include <cstdio>

#include "quarnel.h"
#include "tests/support/loaded_module.h"

namespace quarnel::preview_testing {

scenarios::Patch box(const Point &low, const Point &high) {
    scenarios::Patch patch;
    // Corners are flattened in boxCorners' order, three floats each; the 36 indices below form 12
    // triangles, two per face, and refer to that order.
    for (const Point &corner : boxCorners(low, high))
        for (const double v : corner) patch.vertices.push_back(static_cast<float>(v));
    // Corner i has bit 0: x high, bit 1: y high, bit 2: z high.
    patch.triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                       2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return patch;
}

std::vector<Point> boxCorners(const Point &low, const Point &high) {
    std::vector<Point> corners;
    // Bit 0 of i selects high x, bit 1 high y, bit 2 high z; for example i = 5 gives (high x, low
    // y, high z).
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            {(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
    return corners;
}

bool exportModel(const std::string &path, const std::vector<std::vector<scenarios::Patch>> &layers) {
    testing::LoadedModule module;
    scenarios::Run run(module.api(), "");
    // If the export does not open, the function returns before writing any layer.
    if (run.beginExportAt(path) != QUARNEL_EXPORT_OPENED) return false;
    for (std::size_t layer = 0; layer < layers.size(); ++layer)
        run.layer(static_cast<int>(layer), layers[layer]);
    // Success needs both a complete export and no failures recorded by the run.
    return run.endExport() == QUARNEL_EXPORT_COMPLETE && run.failures().empty();
}

std::string modelText(const std::vector<Block> &blocks, int instancedLayers) {
    std::string text =
        "# RenderWare (rwx) exporter, ActiveWorlds compatible\r\n# written by hand\r\n# for the preview "
        "tests\r\n\r\nmodelBegin\r\n";
    char line[160];
    for (const Block &block : blocks) {
        text += "\tprotobegin layer" + std::to_string(block.layer) + "\r\n";
        for (const Point &v : block.vertices) {
            std::snprintf(line, sizeof line, "\t\tVertex\t%.4f\t%.4f\t%.4f\r\n", v[0], v[1], v[2]);
            text += line;
        }
        for (const auto &t : block.triangles) {
            const auto forward = "\t\tTriangle\t" + std::to_string(t[0]) + "\t" + std::to_string(t[1]) +
                                 "\t" + std::to_string(t[2]) + "\r\n";
            const auto reversed = "\t\tTriangle\t" + std::to_string(t[2]) + "\t" + std::to_string(t[1]) +
                                  "\t" + std::to_string(t[0]) + "\r\n";
            // Every triangle appears twice, forward and reversed; reversedFirst decides which of
            // the pair comes first.
            text += block.reversedFirst ? reversed + forward : forward + reversed;
        }
        text += "\tprotoend\r\n";
    }
    // With no instanced layers the text ends after the protos, with neither a clump nor modelend.
    if (instancedLayers == 0) return text;
    text +=
        "\tclumpbegin\r\n\t\tlightSampling\tvertex\r\n\t\tcolor\t0.541\t0.169\t0.949\r\n\t\tsurface\t0.4\t0."
        "2\t0.0\r\n";
    for (int layer = 0; layer < instancedLayers; ++layer)
        text += "\t\tprotoinstancegeometry layer" + std::to_string(layer) + "\r\n";
    // modelend gets no line ending after it.
    return text + "\tclumpend\r\nmodelend";
}

}  // namespace quarnel::preview_testing
