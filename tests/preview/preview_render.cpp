// Renders the preview of a model file, as the tests and a developer need it:
//   quarnel_preview_render MODEL.rwx PICTURE.png [WxH]
// Exit codes: 0 written, 2 usage, 3 the model, 4 the picture, 5 the renderer.
#include <cstdio>
#include <string>

#include "preview/preview.h"

int main(int argc, char **argv) {
    using namespace quarnel::preview;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s MODEL.rwx PICTURE.png [WxH]\n", argv[0]);
        return 2;
    }
    PreviewOptions options;
    if (argc == 4) {
        std::string error;
        const auto size = parseSize(argv[3], &error);
        if (!size) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 2;
        }
        options = *size;
    }
    const PreviewResult result = renderPreview(argv[1], argv[2], options);
    if (result.ok()) return 0;
    std::fprintf(stderr, "%s: %s\n", argv[0], result.message.c_str());
    switch (result.error) {
    case PreviewError::cannotReadModel:
        return 3;
    case PreviewError::cannotWritePicture:
        return 4;
    case PreviewError::rendererUnavailable:
        return 5;
    default:
        return 2;
    }
}
