/*
 * Plans and draws the --preview picture, in one of two builds. With QUARNEL_HAS_PREVIEW,
 * planPreview checks --preview-size and fixes the picture's path, and writePreview reads the
 * written model back and renders it. Without it, any --preview request fails at planning and
 * writePreview always fails.
 */
#include "host/preview_step.h"

#include <filesystem>

#ifdef QUARNEL_HAS_PREVIEW
#include "preview/preview.h"
#endif

namespace quarnel::host {

#ifdef QUARNEL_HAS_PREVIEW

bool planPreview(const Options &options, const std::string &output, std::optional<PreviewRequest> *request,
                 std::string *error) {
    // Cleared first, so a false return or an absent --preview always leaves *request empty.
    request->reset();
    if (!options.preview) return true;
    // parseSize writes its own reason into *error, which then gets the option's name in front.
    const std::optional<preview::PreviewOptions> size = preview::parseSize(options.previewSize, error);
    if (!size) {
        *error = "--preview-size: " + *error;
        return false;
    }
    std::string picture = *options.preview;
    if (picture.empty()) {
        if (output == "-") {
            *error =
                "--preview needs a file name when the model goes to standard output (--preview=FILE.png)";
            return false;
        }
        // replace_extension keeps the folder: "out/model.rwx" gives "out/model.png", and
        // "out/model" gives the same.
        picture = std::filesystem::path(output).replace_extension(".png").string();
    }
    *request = PreviewRequest{picture, size->width, size->height};
    return true;
}

std::optional<std::string> writePreview(const std::string &modelFile, const std::string &shownName,
                                        const PreviewRequest &request) {
    const std::optional<std::string> bytes = reader::readFile(modelFile);
    if (!bytes) return "cannot read the written file back for the preview";
    std::string error;
    const std::optional<reader::Model> model = reader::parseModel(*bytes, &error);
    if (!model) return "the written file cannot be read back for the preview: " + error;
    // Only the file name is shown in the caption, with no folders.
    const std::string fileName = std::filesystem::path(shownName).filename().string();
    const preview::PreviewResult result =
        preview::renderPreview(*model, fileName, request.picture, {request.width, request.height});
    if (result.ok()) return std::nullopt;
    return result.message;
}

#else

bool planPreview(const Options &options, const std::string &, std::optional<PreviewRequest> *request,
                 std::string *error) {
    request->reset();
    // Without --preview, a build lacking the preview still succeeds.
    if (!options.preview) return true;
    *error =
        "this quarnel-export was built without the preview (it needs EGL, OpenGL ES, libpng and FreeType)";
    return false;
}

std::optional<std::string> writePreview(const std::string &, const std::string &, const PreviewRequest &) {
    return "this quarnel-export was built without the preview";
}

#endif

}  // namespace quarnel::host
