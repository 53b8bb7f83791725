// Text on the picture, drawn by FreeType in DejaVu Sans and blended onto the
// pixels read back from the renderer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "preview/image.h"
#include "preview/preview.h"

namespace quarnel::preview {

class Font {
  public:
    // Returns nothing, with the reason in *error, where FreeType cannot
    // open the font file.
    static std::unique_ptr<Font> load(const std::string &path, std::string *error);
    ~Font();
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    // UTF-8 text; a byte that is not part of a valid sequence shows as U+FFFD.
    int width(std::string_view text, int pixelSize);
    // From `left`, standing on the row `baseline`; clipped to the image.
    void draw(Image &image, std::string_view text, int pixelSize, int left, int baseline, const Rgb &ink);

  private:
    Font() = default;
    struct Faces;
    std::unique_ptr<Faces> faces_;
};

// The font that Debian's fonts-dejavu-core installs.
std::string defaultFontPath();

struct CaptionFacts {
    std::string_view fileName;
    std::size_t layers, triangles, positions;
    bool incomplete;  // the file stops before its clump
};

// "name · 2 layers · 1,204 triangles · 620 positions", in the bottom left
// corner; a name too long for the picture loses its middle.
void drawCaption(Image &image, Font &font, const CaptionFacts &facts);
// The words "no geometry" in the middle of the model area.
void drawNoGeometry(Image &image, Font &font);

std::string captionText(const CaptionFacts &facts, std::string_view shownName);

}  // namespace quarnel::preview
