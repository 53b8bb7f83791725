// Draws a scene with the current OpenGL ES 3 context into an off-screen
// framebuffer and reads the picture back.
#pragma once

#include <optional>
#include <string>

#include "preview/image.h"
#include "preview/scene.h"

namespace quarnel::preview {

// Returns nothing, with the reason in *error, where the context cannot make
// a framebuffer of that size or compile the shaders.
std::optional<Image> drawScene(const Scene &scene, int width, int height, std::string *error);

}  // namespace quarnel::preview
