#include "preview/view_fit.h"

#include <algorithm>

#include "preview/preview.h"

namespace quarnel::preview {

int captionBandHeight(int pictureHeight) { return std::clamp(pictureHeight / 20, 14, 120); }

View fitView(const Scene &scene, int width, int height) {
    const double modelHeight = height - captionBandHeight(height);
    const double innerWidth = width * (1 - 2 * kMarginShare);
    const double innerHeight = modelHeight * (1 - 2 * kMarginShare);

    // Pixels per model unit. A model flat to the eye in one direction is
    // fitted by the other; a single point (all corners at one place) by none.
    const double extentX = scene.viewMax[0] - scene.viewMin[0];
    const double extentY = scene.viewMax[1] - scene.viewMin[1];
    double scale = 0;
    if (extentX > 0) scale = innerWidth / extentX;
    if (extentY > 0) scale = scale > 0 ? std::min(scale, innerHeight / extentY) : innerHeight / extentY;
    if (!(scale > 0)) scale = 1;

    // Window positions in pixels, y up: the model's middle goes to the
    // model area's middle.
    const double middleX = (scene.viewMin[0] + scene.viewMax[0]) / 2;
    const double middleY = (scene.viewMin[1] + scene.viewMax[1]) / 2;
    const double targetX = width / 2.0;
    const double targetY = height - modelHeight / 2;
    // Clip space: pixel / (size / 2) - 1.
    const double sx = 2 * scale / width, sy = 2 * scale / height;
    const double tx = 2 * (targetX - middleX * scale) / width - 1;
    const double ty = 2 * (targetY - middleY * scale) / height - 1;

    // Depth: nearer the eye is smaller, with room so that no corner is clipped.
    const double middleZ = (scene.viewMin[2] + scene.viewMax[2]) / 2;
    const double halfDepth = std::max((scene.viewMax[2] - scene.viewMin[2]) / 2, 1e-9) * 1.01;
    const double sz = -1 / halfDepth;
    const double tz = middleZ / halfDepth;

    const ViewAxes &axes = viewAxes();
    Matrix m{};
    for (int k = 0; k < 3; ++k) {
        m[static_cast<std::size_t>(k * 4 + 0)] = static_cast<float>(sx * axes.right[k]);
        m[static_cast<std::size_t>(k * 4 + 1)] = static_cast<float>(sy * axes.up[k]);
        m[static_cast<std::size_t>(k * 4 + 2)] = static_cast<float>(sz * axes.towardsEye[k]);
    }
    m[12] = static_cast<float>(tx);
    m[13] = static_cast<float>(ty);
    m[14] = static_cast<float>(tz);
    m[15] = 1;
    return {m, scale};
}

}  // namespace quarnel::preview
