// The orthographic projection that fits a scene into the picture's model
// area (above the caption band) with the margin, centred.
#pragma once

#include <array>

#include "preview/scene.h"

namespace quarnel::preview {

// Column-major, for the vertex shader: model space relative to the scene's
// centre to clip space.
using Matrix = std::array<float, 16>;

struct View {
    Matrix matrix;
    double pixelsPerUnit;
};

View fitView(const Scene &scene, int width, int height);

}  // namespace quarnel::preview
