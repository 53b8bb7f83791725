/*
 * Checks a model file's bytes line by line and rebuilds its prototypes, their vertices and
 * triangles, and the layers the clump instances. A Parser runs three stages in order: header, body
 * and end. Each stage pulls CR LF lines from rest_, which shrinks from the front. The first
 * failure stores its message in fault_ and stops everything, and parse puts the count of lines
 * taken so far in front of that message. The first line of each triangle waits in pendingTriangle_
 * until its reversed twin arrives.
 */
#include "reader/rwx_reader.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quarnel::reader {
namespace {

constexpr std::string_view kHeaderFirstLine = "# RenderWare (rwx) exporter, ActiveWorlds compatible";

// Splits on every tab and keeps empty fields, so there is always one more field than tabs:
// "\t\tVertex\t1" gives four fields, the first two empty.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// from_chars takes a leading '-' but no '+' or spaces, and reports values beyond the int32 range
// as an error; requiring end to reach the text's end rejects trailing characters such as "3x".
bool parseInteger(std::string_view text, std::int32_t *value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// "-?digits.dddd", exactly as the writer puts it.
bool isFixed4(std::string_view text) {
    // For "-12.3456", i skips the '-' and "12" and stops at the '.', and 2 + 5 == 7 leaves exactly
    // four characters after it; "-.1234" fails on the empty digit run, and "5." fails on the
    // length.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsStart || i + 5 != text.size() || text[i] != '.') return false;
    for (std::size_t k = i + 1; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    return true;
}

int layerDigit(std::string_view line, std::string_view prefix) {
    // Accepts only the prefix followed by a single digit from 0 to 7, so "layer8" and "layer12"
    // both give -1.
    if (!line.starts_with(prefix) || line.size() != prefix.size() + 1) return -1;
    const char digit = line.back();
    return digit >= '0' && digit <= '7' ? digit - '0' : -1;
}

class Parser {
  public:
    explicit Parser(std::string_view bytes) : rest_(bytes) {}

    std::optional<Model> parse(std::string *error) {
        if (!parseHeader() || !parseBody() || !parseEnd()) {
            if (error != nullptr) *error = "line " + std::to_string(lineNumber_) + ": " + fault_;
            return std::nullopt;
        }
        return model_;
    }

  private:
    bool fail(std::string fault) {
        fault_ = std::move(fault);
        return false;
    }

    // The next CR LF-ended line, or nothing at the end of the text (then
    // rest_ holds the unterminated remainder).
    std::optional<std::string_view> nextLine() {
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        ++lineNumber_;
        // A bare LF, including one at the very start, is a fault. badLineEnd_ lets callers tell
        // this apart from the plain end of the text, for which they write their own message.
        if (end == 0 || rest_[end - 1] != '\r') {
            fault_ = "line does not end with CR LF";
            badLineEnd_ = true;
            return std::nullopt;
        }
        std::string_view line = rest_.substr(0, end - 1);
        // A CR inside the line is refused too, so each accepted line has exactly one CR, at its
        // end.
        if (line.find('\r') != std::string_view::npos) {
            fault_ = "stray CR";
            badLineEnd_ = true;
            return std::nullopt;
        }
        rest_.remove_prefix(end + 1);
        return line;
    }

    bool expectLine(std::string_view wanted) {
        const auto line = nextLine();
        if (!line)
            return badLineEnd_ ? false : fail("file ends early, expected \"" + std::string(wanted) + "\"");
        if (*line != wanted) return fail("expected \"" + std::string(wanted) + "\"");
        return true;
    }

    bool parseHeader() {
        // The header is that fixed line, two lines starting with "# ", an empty line and
        // "modelBegin".
        if (!expectLine(kHeaderFirstLine)) return false;
        for (int i = 0; i < 2; ++i) {
            const auto line = nextLine();
            if (!line) return badLineEnd_ ? false : fail("file ends in the header");
            if (!line->starts_with("# ")) return fail("header comment expected");
        }
        return expectLine("") && expectLine("modelBegin");
    }

    bool parseVertex(std::string_view line, Prototype &prototype) {
        const auto fields = splitTabs(line);
        if (fields.size() != 6 || !fields[0].empty() || !fields[1].empty() || fields[2] != "Vertex")
            return fail("malformed vertex line");
        Vertex vertex;
        for (int k = 0; k < 3; ++k) {
            if (!isFixed4(fields[3 + k])) return fail("coordinate is not a four-decimal number");
            vertex.text[k] = std::string(fields[3 + k]);
            vertex.value[k] = std::strtod(vertex.text[k].c_str(), nullptr);
        }
        // Checked only after the fields, so a malformed line reports its shape first. Within a
        // block every vertex comes before every triangle line, including a still unpaired one.
        if (!prototype.triangles.empty() || pendingTriangle_) return fail("vertex line after triangle lines");
        prototype.vertices.push_back(std::move(vertex));
        return true;
    }

    bool parseTriangle(std::string_view line, Prototype &prototype) {
        const auto fields = splitTabs(line);
        if (fields.size() != 6 || !fields[0].empty() || !fields[1].empty() || fields[2] != "Triangle")
            return fail("malformed triangle line");
        Triangle triangle{};
        for (int k = 0; k < 3; ++k) {
            if (!parseInteger(fields[3 + k], &triangle[k])) return fail("vertex number is not an integer");
            // Vertex numbers count from 1 and may name only vertices already read in this block:
            // with 4 vertices, 1 to 4 pass and 0 or 5 fail.
            if (triangle[k] < 1 || static_cast<std::size_t>(triangle[k]) > prototype.vertices.size())
                return fail("vertex number out of range");
        }
        if (triangle[0] == triangle[1] || triangle[1] == triangle[2] || triangle[0] == triangle[2])
            return fail("degenerate triangle");
        // The first line of a pair is held here, and the next triangle line must be that line
        // reversed, e.g. 1 2 3 then 3 2 1; only the first line is stored.
        if (!pendingTriangle_) {
            pendingTriangle_ = triangle;
            return true;
        }
        const Triangle &front = *pendingTriangle_;
        if (triangle != Triangle{front[2], front[1], front[0]})
            return fail("triangle line is not the reverse of the one before it");
        prototype.triangles.push_back(front);
        pendingTriangle_.reset();
        return true;
    }

    bool closeBody(Prototype &prototype) {
        // A block cannot close with half a pair open. Resetting after the move leaves the caller's
        // prototype empty.
        if (pendingTriangle_) return fail("triangle line without its reversed twin");
        model_.prototypes.push_back(std::move(prototype));
        prototype = Prototype{};
        return true;
    }

    // Prototype blocks until the clump. A body may come without an opening
    // line (patches sent before the first layer began).
    bool parseBody() {
        // Vertex or triangle lines with no block open start one with layer -1, and a protoend with
        // no block open closes an empty one of that kind.
        std::optional<Prototype> open;
        while (true) {
            const auto line = nextLine();
            if (!line) {
                if (badLineEnd_) return false;
                if (open && !closeBody(*open)) return false;
                // Running out of text between lines is accepted here; parseEnd then insists that
                // no unterminated remainder is left.
                return true;  // a file cut short: no clump
            }
            if (const int layer = layerDigit(*line, "\tprotobegin layer"); layer >= 0) {
                // A new opening line closes any open block, so a block that is followed directly
                // by another opening keeps closed false.
                if (open && !closeBody(*open)) return false;
                open = Prototype{};
                open->layer = layer;
            } else if (*line == "\tprotoend") {
                if (!open) open = Prototype{};
                open->closed = true;
                if (!closeBody(*open)) return false;
                open.reset();
            } else if (line->starts_with("\t\tVertex")) {
                if (!open) open = Prototype{};
                if (!parseVertex(*line, *open)) return false;
            } else if (line->starts_with("\t\tTriangle")) {
                if (!open) open = Prototype{};
                if (!parseTriangle(*line, *open)) return false;
            } else if (*line == "\tclumpbegin") {
                if (open && !closeBody(*open)) return false;
                return parseClump();
            } else {
                return fail("unexpected line");
            }
        }
    }

    bool parseClump() {
        model_.hasClump = true;
        if (!expectLine("\t\tlightSampling\tvertex") || !expectLine("\t\tcolor\t0.541\t0.169\t0.949") ||
            !expectLine("\t\tsurface\t0.4\t0.2\t0.0"))
            return false;
        while (true) {
            const auto line = nextLine();
            if (!line) return badLineEnd_ ? false : fail("file ends in the clump");
            if (*line == "\tclumpend") return true;
            const int layer = layerDigit(*line, "\t\tprotoinstancegeometry layer");
            // Instance lines must count up from 0 with no gaps: a first "layer1" fails. A ninth
            // line would need layer 8, which layerDigit never returns.
            if (layer != static_cast<int>(model_.instancedLayers.size()))
                return fail("unexpected instance line");
            model_.instancedLayers.push_back(layer);
        }
    }

    bool parseEnd() {
        // Without a clump, the text must end exactly on a line end. With one, at least one layer
        // must be instanced and the remainder must be exactly "modelend", with no CR LF after it.
        if (!model_.hasClump) return rest_.empty() ? true : fail("text after the last line");
        if (model_.instancedLayers.empty()) return fail("clump instances no layer");
        if (rest_ != "modelend") return fail("\"modelend\" must end the file, with no line end");
        model_.complete = true;
        return true;
    }

    std::string_view rest_;
    int lineNumber_ = 0;
    bool badLineEnd_ = false;
    std::string fault_;
    std::optional<Triangle> pendingTriangle_;
    Model model_;
};

}  // namespace

std::optional<Model> parseModel(std::string_view bytes, std::string *error) {
    // Each call gets a fresh Parser, so no state carries over between files.
    return Parser(bytes).parse(error);
}

std::optional<std::string> readFile(const std::string &path) {
    // Binary mode hands over the CR LF bytes unchanged, so the parser's line-end checks see the
    // file as written.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quarnel::reader
