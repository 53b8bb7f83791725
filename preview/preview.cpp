/*
 * Makes a preview picture either from a model path or from a model already parsed. The path form
 * reads the file whole, parses it, and refuses a picture path that is the model file. Both forms
 * then check the size, build the scene, load the font, draw the scene inside a headless GL
 * context, add the caption, and write the PNG. Every failure returns a PreviewResult with an error
 * kind and a message; a success carries the scene's counts. parseSize turns "WxH" text into
 * options under the same side limits.
 */
#include "preview/preview.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "preview/caption.h"
#include "preview/draw.h"
#include "preview/headless_gl.h"
#include "preview/png_file.h"
#include "preview/scene.h"

namespace quarnel::preview {
namespace {

// The counts stay zero on every failure.
PreviewResult failure(PreviewError error, std::string message) {
    PreviewResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

// The whole file, or nothing with the system's reason in *error.
std::optional<std::string> readWhole(const std::string &path, std::string *error) {
    // The deleter closes the file on every return. A null pointer from fopen is checked first and
    // never reaches fclose.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (file == nullptr) {
        *error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
    // ferror tells a read fault from end of file, so a fault is not taken for a shorter file.
    if (std::ferror(file.get())) {
        *error = std::strerror(errno);
        return std::nullopt;
    }
    return bytes;
}

// Compares the files themselves, so two spellings or links of one file match. Any error, such as a
// picture path that does not exist yet, counts as different.
bool sameFile(const std::string &a, const std::string &b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

bool validSide(int side) { return side >= kMinimumSide && side <= kMaximumSide; }

std::string sideRange() { return std::to_string(kMinimumSide) + " to " + std::to_string(kMaximumSide); }

}  // namespace

PreviewResult renderPreview(const std::string &modelPath, const std::string &picturePath,
                            const PreviewOptions &options) {
    std::string reason;
    const std::optional<std::string> bytes = readWhole(modelPath, &reason);
    if (!bytes) return failure(PreviewError::cannotReadModel, "cannot read " + modelPath + ": " + reason);
    const std::optional<reader::Model> model = reader::parseModel(*bytes, &reason);
    if (!model) return failure(PreviewError::cannotReadModel, modelPath + " is not a model file: " + reason);
    // Without this check, writePng's final rename would replace the model with its own preview.
    if (sameFile(modelPath, picturePath))
        return failure(PreviewError::cannotWritePicture,
                       "cannot write the preview to " + picturePath + ": it is the model file");
    // The caption names only the last path component: "models/tree.rwx" becomes "tree.rwx".
    return renderPreview(*model, std::filesystem::path(modelPath).filename().string(), picturePath, options);
}

PreviewResult renderPreview(const reader::Model &model, std::string_view fileName,
                            const std::string &picturePath, const PreviewOptions &options) {
    // Checked here as well because callers holding a parsed model never pass through parseSize.
    if (!validSide(options.width) || !validSide(options.height))
        return failure(PreviewError::badSize, "a preview's sides must be " + sideRange() + " pixels, not " +
                                                  std::to_string(options.width) + "x" +
                                                  std::to_string(options.height));
    const Scene scene = buildScene(model);
    std::string reason;
    // The font is loaded before any GL context, so a missing font fails without starting EGL.
    const std::unique_ptr<Font> font = Font::load(defaultFontPath(), &reason);
    if (font == nullptr)
        return failure(PreviewError::rendererUnavailable, "cannot render a preview: " + reason);

    std::optional<Image> image;
    {
        const std::unique_ptr<HeadlessGl> gl = HeadlessGl::start(&reason);
        if (gl == nullptr)
            return failure(PreviewError::rendererUnavailable, "cannot render a preview: " + reason);
        image = drawScene(scene, options.width, options.height, &reason);
        if (!image) return failure(PreviewError::rendererUnavailable, "cannot render a preview: " + reason);
    }
    drawCaption(*image, *font,
                {fileName, scene.layerCount, scene.triangles, scene.positions, !model.hasClump});
    if (scene.empty()) drawNoGeometry(*image, *font);
    if (!writePng(*image, picturePath, &reason)) return failure(PreviewError::cannotWritePicture, reason);

    PreviewResult result;
    result.layers = scene.layerCount;
    result.triangles = scene.triangles;
    result.positions = scene.positions;
    return result;
}

// Splits at the first x or X. "800x600" gives 800 and 600, while "800x600x2" fails because
// from_chars stops at the second x before the end of "600x2".
std::optional<PreviewOptions> parseSize(std::string_view text, std::string *error) {
    const std::size_t separator = text.find_first_of("xX");
    const auto side = [](std::string_view digits, int *value) {
        // An empty side or a leading sign or space is rejected, so "x600" and "-5x600" are format
        // errors.
        if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
        const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
        if (end != digits.data() + digits.size()) return false;
        // from_chars leaves the value untouched when out of range. Storing one past the maximum
        // lets "99999999999x600" fail the range check with the size message instead.
        if (fault == std::errc::result_out_of_range) *value = kMaximumSide + 1;
        return fault == std::errc() || fault == std::errc::result_out_of_range;
    };
    PreviewOptions options;
    if (separator == std::string_view::npos || !side(text.substr(0, separator), &options.width) ||
        !side(text.substr(separator + 1), &options.height)) {
        *error =
            "a preview size is WIDTHxHEIGHT in pixels, such as 800x600, not \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    // Digits that parse can still be out of range: "32x600" fails because 32 is below
    // kMinimumSide.
    if (!validSide(options.width) || !validSide(options.height)) {
        *error = "a preview's sides must be " + sideRange() + " pixels, not \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    return options;
}

}  // namespace quarnel::preview
