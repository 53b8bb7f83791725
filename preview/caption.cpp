/*
 * Turns UTF-8 text into FreeType glyphs and blends their grey coverage onto an RGB Image, for the
 * caption under the model and the "no geometry" notice. Font hides a Faces record that owns the
 * FreeType library and face; load must succeed before width or draw is called. Both methods share
 * one layout pass, which decodes the text, applies kerning and advances a fixed-point pen; width
 * only measures, while draw also renders each glyph. drawCaption builds the caption, shortens the
 * file name from its middle until the text fits, then draws it in the bottom band.
 */
#include "preview/caption.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace quarnel::preview {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads the sequence length from the lead byte's high bits and folds in six bits per continuation
// byte. Example C3 A9: 0xC3 >> 5 is 6, so length 2 and the lead gives 3; then (3 << 6) | 0x29 is
// 0xE9, at least 0x80, so it is kept.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Length 0 marks a stray continuation byte or a lead of F8 and above; neither can start a
        // sequence.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1Fu
                         : length == 3 ? lead & 0x0Fu
                                       : lead & 0x07u;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Example C0 80: the point is 0, below 0x80 for two bytes, so U+FFFD is pushed and only
        // one byte is skipped; 80 is then read as a lead of length 0, giving a second U+FFFD.
        if (valid && (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)))
            valid = false;
        points.push_back(valid ? point : kReplacement);
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return points;
}

// Every input here is either a point from decodeUtf8 or U+2026, so each is a valid scalar value.
std::string encodeUtf8(const std::vector<char32_t> &points) {
    std::string text;
    for (const char32_t p : points) {
        if (p < 0x80) {
            text += static_cast<char>(p);
        } else if (p < 0x800) {
            text += static_cast<char>(0xC0 | (p >> 6));
            text += static_cast<char>(0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            text += static_cast<char>(0xE0 | (p >> 12));
            text += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (p & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (p >> 18));
            text += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (p & 0x3F));
        }
    }
    return text;
}

// Example 1204: four digits; at i = 1 the digits left number 3, so a comma goes before the 2,
// giving "1,204".
std::string grouped(std::size_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// Singular only for exactly 1; zero takes the plural.
std::string counted(std::size_t number, const char *one, const char *many) {
    return grouped(number) + " " + (number == 1 ? one : many);
}

// Half the band height, never under 9 pixels.
int captionPixelSize(int pictureHeight) { return std::max(9, captionBandHeight(pictureHeight) / 2); }

}  // namespace

struct Font::Faces {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelSize = 0;

    ~Faces() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // The size is cached, so drawCaption's shortening loop, which measures at one size many times,
    // sets it only once.
    void setSize(int size) {
        if (size == pixelSize) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        pixelSize = size;
    }

    // Calls `place` with each glyph rendered and its pen position in pixels.
    template <typename Place>
    int layOut(std::string_view text, int size, bool render, Place place) {
        setSize(size);
        long pen = 0;  // 26.6 fixed point
        FT_UInt previous = 0;
        for (const char32_t point : decodeUtf8(text)) {
            const FT_UInt glyph = FT_Get_Char_Index(face, point);
            // Glyph index 0 means the face lacks the point; no kerning is looked up next to it.
            if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
                FT_Vector kerning{};
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning) == 0)
                    pen += kerning.x;
            }
            // A glyph that fails to load is skipped without moving the pen or becoming the next
            // glyph's kerning partner.
            if (FT_Load_Glyph(face, glyph, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) continue;
            // Placement rounds the 26.6 pen to the nearest pixel, while the returned width rounds
            // up. Example pen 650: drawn at pixel 10, width 11.
            if (render) place(face->glyph, static_cast<int>((pen + 32) >> 6));
            pen += face->glyph->advance.x;
            previous = glyph;
        }
        return static_cast<int>((pen + 63) >> 6);
    }
};

// Faces exists before FreeType starts, so on either failure the returned-null Font is destroyed
// and ~Faces frees whatever was created.
std::unique_ptr<Font> Font::load(const std::string &path, std::string *error) {
    std::unique_ptr<Font> font(new Font);
    font->faces_ = std::make_unique<Faces>();
    if (FT_Init_FreeType(&font->faces_->library) != 0) {
        *error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(font->faces_->library, path.c_str(), 0, &font->faces_->face) != 0) {
        *error = "cannot load the caption font " + path + " (Debian: fonts-dejavu-core)";
        return nullptr;
    }
    return font;
}

Font::~Font() = default;

int Font::width(std::string_view text, int pixelSize) {
    return faces_->layOut(text, pixelSize, false, [](FT_GlyphSlot, int) {});
}

void Font::draw(Image &image, std::string_view text, int pixelSize, int left, int baseline, const Rgb &ink) {
    faces_->layOut(text, pixelSize, true, [&](FT_GlyphSlot slot, int pen) {
        const FT_Bitmap &bitmap = slot->bitmap;
        // Only 8-bit grey coverage bitmaps are blended; other pixel modes are skipped.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        const int x0 = left + pen + slot->bitmap_left, y0 = baseline - slot->bitmap_top;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
            const int y = y0 + row;
            if (y < 0 || y >= image.height) continue;
            for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                const int x = x0 + column;
                if (x < 0 || x >= image.width) continue;
                // Blends ink over the pixel by coverage with rounding. Example ink 0, pixel 255,
                // coverage 128: (255 × 127 + 127) / 255 gives 127.
                const unsigned coverage = bitmap.buffer[row * bitmap.pitch + column];
                std::uint8_t *pixel = image.at(x, y);
                for (std::size_t c = 0; c < 3; ++c)
                    pixel[c] = static_cast<std::uint8_t>(
                        (ink[c] * coverage + pixel[c] * (255 - coverage) + 127) / 255);
            }
        }
    });
}

std::string defaultFontPath() { return QUARNEL_PREVIEW_FONT; }

std::string captionText(const CaptionFacts &facts, std::string_view shownName) {
    std::string text(shownName);
    // U+00B7 separates the fields.
    text += " \u00B7 " + counted(facts.layers, "layer", "layers");
    text += " \u00B7 " + counted(facts.triangles, "triangle", "triangles");
    text += " \u00B7 " + counted(facts.positions, "position", "positions");
    if (facts.incomplete) text += " \u00B7 file ends before its clump";
    return text;
}

void drawCaption(Image &image, Font &font, const CaptionFacts &facts) {
    const int band = captionBandHeight(image.height);
    const int size = captionPixelSize(image.height);
    const int left = std::max(4, band / 3);
    const int room = image.width - 2 * left;

    std::string text = captionText(facts, facts.fileName);
    const std::vector<char32_t> name = decodeUtf8(facts.fileName);
    // The test at each step measures the text built in the step before, so the first text that
    // fits is kept. Each build has keep points: keep / 2 from the start, the ellipsis, the rest
    // from the end. For a 10-point name, keep 10 gives 5 + 1 + 4. At keep 1 only the ellipsis is
    // left and the loop stops, fitting or not.
    for (std::size_t keep = name.size(); keep > 0 && font.width(text, size) > room; --keep) {
        const std::size_t head = keep / 2, tail = keep - 1 - head;
        std::vector<char32_t> shortened(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(head));
        shortened.push_back(0x2026);  // ellipsis
        shortened.insert(shortened.end(), name.end() - static_cast<std::ptrdiff_t>(tail), name.end());
        text = captionText(facts, encodeUtf8(shortened));
    }
    // The baseline sits three tenths of the band above the bottom row.
    font.draw(image, text, size, left, image.height - band * 3 / 10, kCaptionInk);
}

void drawNoGeometry(Image &image, Font &font) {
    constexpr std::string_view kWords = "no geometry";
    const int size = captionPixelSize(image.height) * 2;
    const int modelHeight = image.height - captionBandHeight(image.height);
    // Negative where the words are wider than the picture; draw clips them.
    const int left = (image.width - font.width(kWords, size)) / 2;
    font.draw(image, kWords, size, left, modelHeight / 2 + size / 3, kCaptionInk);
}

}  // namespace quarnel::preview
