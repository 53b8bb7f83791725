#include "host/batch/terminal_text.h"

#include <locale.h>
#include <wchar.h>

#include <cstdint>
#include <vector>

namespace quarnel::host::batch {
namespace {

// The C library decodes and knows the widths (wcwidth's East Asian widths,
// combining marks), but only under a UTF-8 locale: the tool runs in the C
// locale, and the user's need not be UTF-8 either. The library's built-in
// C.UTF-8 is made once and set for the measuring thread alone while it
// measures, so that nothing else in the tool sees a change.
locale_t utf8Ctype() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

class Utf8CtypeScope {
  public:
    Utf8CtypeScope()
        : locale_(utf8Ctype()), previous_(locale_ != locale_t{} ? uselocale(locale_) : locale_t{}) {}
    ~Utf8CtypeScope() {
        if (locale_ != locale_t{}) uselocale(previous_);
    }
    Utf8CtypeScope(const Utf8CtypeScope &) = delete;
    Utf8CtypeScope &operator=(const Utf8CtypeScope &) = delete;
    bool active() const { return locale_ != locale_t{}; }

  private:
    locale_t locale_;
    locale_t previous_;
};

struct ShownCharacter {
    std::string bytes;
    std::size_t columns;
};

const ShownCharacter kReplacement{"?", 1};

// Without a UTF-8 locale every byte past ASCII shows as '?': the names are
// less readable, but the bar is still measured exactly and its bytes stay
// well-formed.
std::vector<ShownCharacter> shownCharacters(const std::string &text) {
    std::vector<ShownCharacter> shown;
    const Utf8CtypeScope utf8;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            shown.push_back(byte < 0x20 || byte == 0x7f ? kReplacement
                                                        : ShownCharacter{text.substr(at, 1), 1});
            ++at;
            continue;
        }
        wchar_t character = 0;
        mbstate_t state{};
        const std::size_t length =
            utf8.active() ? mbrtowc(&character, text.data() + at, text.size() - at, &state) : std::size_t(-1);
        // glibc also decodes the old five- and six-byte forms, and four-byte
        // ones past U+10FFFF, none of which is UTF-8.
        if (length == std::size_t(-1) || length == std::size_t(-2) ||
            static_cast<std::uint32_t>(character) > 0x10FFFF) {
            shown.push_back(kReplacement);
            ++at;
            continue;
        }
        const int columns = wcwidth(character);
        shown.push_back(columns < 0
                            ? kReplacement
                            : ShownCharacter{text.substr(at, length), static_cast<std::size_t>(columns)});
        at += length;
    }
    return shown;
}

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at text[at] (no overlong form, no surrogate, nothing past
// U+10FFFF), or 0 where none does.
std::size_t wellFormedUtf8Length(const std::string &text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < secondLow || byte(1) > secondHigh) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string printable(const std::string &text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte < 0x80 ? 1 : wellFormedUtf8Length(text, at);
        const bool c1InUtf8 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length == 0) {
            // A byte outside UTF-8: from 0x80 to 0x9F a C1 control to a
            // terminal in an 8-bit character set, past them a letter there.
            result += byte <= 0x9F ? '?' : text[at];
            ++at;
        } else {
            if (byte < 0x20 || byte == 0x7F || c1InUtf8)
                result += '?';
            else
                result.append(text, at, length);
            at += length;
        }
    }
    return result;
}

std::string terminalTail(const std::string &text, std::size_t columns) {
    const std::vector<ShownCharacter> shown = shownCharacters(text);
    std::size_t total = 0;
    for (const ShownCharacter &character : shown) total += character.columns;
    const std::string marker = total > columns && columns > 3 ? "..." : "";
    const std::size_t room = columns - marker.size();
    std::size_t first = shown.size();
    for (std::size_t used = 0; first > 0 && used + shown[first - 1].columns <= room; --first)
        used += shown[first - 1].columns;
    // A combining mark whose base was cut off would land on the marker.
    if (first > 0)
        while (first < shown.size() && shown[first].columns == 0) ++first;
    std::string result = marker;
    for (std::size_t i = first; i < shown.size(); ++i) result += shown[i].bytes;
    return result;
}

}  // namespace quarnel::host::batch
