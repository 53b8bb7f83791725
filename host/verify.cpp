/*
 * Checks a written export by parsing it back and replaying what the tool handed the module.
 * checkFrame looks at the file's shape: the closing block, the numbering and closing of each
 * block, and layers missing or extra. verifyExport then walks the handed layers in order and
 * numbers every corner's position through one ExpectedPositions that lives across all layers, so
 * each block must list every position met in its own and earlier layers. compareVertices and
 * compareTriangles compare each layer with its block. All findings go into one Differences, and
 * the report is ok only when it stays empty.
 */
#include "host/verify.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "host/exact_rounding.h"
#include "host/position_key.h"
#include "reader/rwx_reader.h"

namespace quarnel::host {
namespace {

constexpr std::size_t kShownDifferences = 20;
constexpr std::size_t kShownTrianglesPerLayer = 3;

using VertexNumbers = std::array<std::int32_t, 3>;  // counted from 1, as in the file

// Keeps the first kShownDifferences lines but counts them all, so memory stays bounded however
// broken the file is. For example, 25 differences give 20 lines plus "... and 5 more".
class Differences {
  public:
    void add(std::string line) {
        if (lines_.size() < kShownDifferences) lines_.push_back(std::move(line));
        ++count_;
    }
    bool empty() const { return count_ == 0; }
    std::vector<std::string> lines() const {
        std::vector<std::string> shown = lines_;
        if (count_ > lines_.size())
            shown.push_back("... and " + std::to_string(count_ - lines_.size()) + " more");
        return shown;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
};

// The export's positions in first-met order, as many as the module holds.
// A coordinate's text is checked exactly once, when a block first lists it;
// later blocks must repeat the checked text.
class ExpectedPositions {
  public:
    explicit ExpectedPositions(std::size_t capacity) : capacity_(capacity) {}

    // The position's number counted from 1, or nothing when it came after
    // the module's table was full.
    std::optional<std::int32_t> number(const float *vertex) {
        // Numbers follow first-met order. A known position keeps its number even after the table
        // is full; only a new position past capacity gets nothing.
        const PositionKey key = positionKey(vertex);
        if (const auto found = numbers_.find(key); found != numbers_.end()) return found->second;
        if (positions_.size() == capacity_) return std::nullopt;
        positions_.push_back(key);
        const auto number = static_cast<std::int32_t>(positions_.size());
        numbers_.emplace(key, number);
        return number;
    }
    std::size_t size() const { return positions_.size(); }

    // Whether the written vertex at index i holds position i.
    bool matches(std::size_t i, const reader::Vertex &written) {
        // A position already checked must reappear with exactly the same text in every later
        // block. Only its first listing is checked against the exact four-decimal rounding.
        if (i < checked_.size()) return written.text == checked_[i];
        for (int k = 0; k < 3; ++k)
            if (!isFourDecimalRounding(positions_[i].xyz[static_cast<std::size_t>(k)],
                                       written.text[static_cast<std::size_t>(k)]))
                return false;
        // compareVertices walks from index 0 and stops at the first mismatch, so checked_ grows as
        // one unbroken prefix and i never skips past its end.
        if (i == checked_.size()) checked_.push_back(written.text);
        return true;
    }
    std::string describe(std::size_t i) const {
        char text[128];
        std::snprintf(text, sizeof text, "%.9g %.9g %.9g", static_cast<double>(positions_[i].xyz[0]),
                      static_cast<double>(positions_[i].xyz[1]), static_cast<double>(positions_[i].xyz[2]));
        return text;
    }

  private:
    std::size_t capacity_;
    std::vector<PositionKey> positions_;
    std::unordered_map<PositionKey, std::int32_t, PositionKeyHash> numbers_;
    std::vector<std::array<std::string, 3>> checked_;
};

std::string vertexText(const reader::Vertex &vertex) {
    return vertex.text[0] + " " + vertex.text[1] + " " + vertex.text[2];
}

std::string triangleText(const VertexNumbers &triangle, const reader::Prototype &block) {
    std::string text;
    for (const std::int32_t number : triangle) {
        if (!text.empty()) text += " ";
        // Numbers count from 1. A 0, which wraps around, or a number past the block's list prints
        // as "?". For example, {1, 2, 5} in a block of 4 vertices shows its third corner as (?).
        const auto index = static_cast<std::size_t>(number - 1);
        text += '(';
        text += index < block.vertices.size() ? vertexText(block.vertices[index]) : "?";
        text += ')';
    }
    return text;
}

void compareVertices(std::size_t number, ExpectedPositions &expected, const reader::Prototype &block,
                     Differences &differences) {
    const std::string layer = "layer " + std::to_string(number);
    // The block must list every position numbered so far, including those from earlier layers, not
    // only the positions of its own triangles.
    if (block.vertices.size() != expected.size())
        differences.add(layer + " lists " + std::to_string(block.vertices.size()) +
                        " vertices, expected the " + std::to_string(expected.size()) +
                        " positions met so far");
    for (std::size_t i = 0; i < std::min(block.vertices.size(), expected.size()); ++i) {
        if (!expected.matches(i, block.vertices[i])) {
            differences.add(layer + " vertex " + std::to_string(i + 1) + " is (" +
                            vertexText(block.vertices[i]) + "), expected the four-decimal rounding of (" +
                            expected.describe(i) + ")");
            // Only the first wrong vertex is reported; the rest of this block goes unchecked.
            return;
        }
    }
}

// Compares the layer's triangles as multisets of vertex numbers; returns how
// many expected triangles the file holds.
std::size_t compareTriangles(const std::string &layer, std::vector<VertexNumbers> expected,
                             std::size_t leftOut, const reader::Prototype &block, Differences &differences) {
    std::vector<VertexNumbers> written(block.triangles.begin(), block.triangles.end());
    // Sorting both sides makes set_difference a multiset difference: expected {A, A} against
    // written {A} leaves one A missing. Triangles compare as ordered arrays, so the same corners
    // in a rotated order count as different.
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    std::vector<VertexNumbers> missing, extra, found;
    std::set_difference(expected.begin(), expected.end(), written.begin(), written.end(),
                        std::back_inserter(missing));
    std::set_difference(written.begin(), written.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    // Triangles left out before numbering also count as lacking, but they are not in missing, so
    // they are never shown one by one.
    const std::size_t lacking = missing.size() + leftOut;
    if (lacking > 0) differences.add(layer + " lacks " + std::to_string(lacking) + " of its triangles");
    for (std::size_t i = 0; i < std::min(missing.size(), kShownTrianglesPerLayer); ++i)
        differences.add(layer + " lacks the triangle " + triangleText(missing[i], block));
    if (!extra.empty())
        differences.add(layer + " holds " + std::to_string(extra.size()) +
                        " triangles that are not in the model");
    for (std::size_t i = 0; i < std::min(extra.size(), kShownTrianglesPerLayer); ++i)
        differences.add(layer + " holds the stray triangle " + triangleText(extra[i], block));
    // Every expected triangle that is not missing was matched: 10 expected with 2 missing returns
    // 8.
    return expected.size() - missing.size();
}

void checkFrame(const Handover &handover, const reader::Model &model, Differences &differences) {
    if (!model.complete) differences.add("the file ends before its closing block");
    // With no layer handed, the closing block still instances one layer. The count is checked only
    // when the closing block was read.
    const std::size_t instanced = std::max<std::size_t>(handover.layers.size(), 1);
    if (model.complete && model.instancedLayers.size() != instanced)
        differences.add("the closing block instances " + std::to_string(model.instancedLayers.size()) +
                        " layers, expected " + std::to_string(instanced));
    for (std::size_t i = 0; i < model.prototypes.size(); ++i) {
        const reader::Prototype &block = model.prototypes[i];
        // A block with the wrong number is not also checked for closing.
        if (block.layer != static_cast<int>(i))
            differences.add("block " + std::to_string(i + 1) + " is not layer " + std::to_string(i));
        else if (!block.closed)
            differences.add("layer " + std::to_string(i) + " is not closed");
    }
    if (model.prototypes.size() > handover.layers.size())
        differences.add("the file holds " + std::to_string(model.prototypes.size()) + " layers, expected " +
                        std::to_string(handover.layers.size()));
    // last wraps around when plannedLayers is 0, but it is used only when plannedLayers exceeds
    // the handed count. With 10 planned and 8 handed, this reports "layers 8 to 9 are"; with 9
    // planned, "layer 8 is".
    const std::size_t first = handover.layers.size(), last = handover.plannedLayers - 1;
    if (handover.plannedLayers > first)
        differences.add((first == last
                             ? "layer " + std::to_string(first) + " is"
                             : "layers " + std::to_string(first) + " to " + std::to_string(last) + " are") +
                        " not in the file: " + std::to_string(handover.outsideTriangles) +
                        " triangles past the module's last layer");
}

}  // namespace

VerifyReport verifyExport(const Handover &handover, const Capacities &capacities,
                          std::string_view fileBytes) {
    VerifyReport report;
    Differences differences;
    std::string fault;
    const std::optional<reader::Model> model = reader::parseModel(fileBytes, &fault);
    // An unreadable file gives a single difference, and ok keeps its default false.
    if (!model) {
        report.differences = {"the file does not read as a model file: " + fault};
        return report;
    }
    checkFrame(handover, *model, differences);

    // The capacity equals the module's position table, so a position the module could not hold
    // gets no number here either.
    ExpectedPositions positions(capacities.exportPositions);
    std::size_t nonFinite = 0;
    for (std::size_t number = 0; number < handover.layers.size(); ++number) {
        const HandedLayer &layer = handover.layers[number];
        nonFinite += layer.nonFinite;
        std::vector<VertexNumbers> triangles;
        // The count starts from overLayer, so those triangles also show as lacking.
        std::size_t leftOut = layer.overLayer;
        for (std::size_t t = 0; t < layer.triangleCount(); ++t) {
            const float *corners[3];
            for (std::size_t k = 0; k < 3; ++k)
                corners[k] = &layer.vertices[3 * static_cast<std::size_t>(layer.triangles[3 * t + k])];
            const PositionKey a = positionKey(corners[0]), b = positionKey(corners[1]),
                              c = positionKey(corners[2]);
            // All three corners are numbered before the degenerate test, so a degenerate
            // triangle's positions still take numbers and must appear in the block's vertex list.
            const std::optional<std::int32_t> numbers[3] = {
                positions.number(corners[0]), positions.number(corners[1]), positions.number(corners[2])};
            // A triangle with two corners at one position has no surface: it is neither expected
            // nor counted as left out.
            if (a == b || b == c || a == c) continue;
            if (!numbers[0] || !numbers[1] || !numbers[2])
                ++leftOut;
            else
                triangles.push_back({*numbers[0], *numbers[1], *numbers[2]});
        }
        const std::string name = "layer " + std::to_string(number);
        // A handed layer with no block adds nothing to trianglesFound, but its positions stay
        // numbered for the later layers.
        if (number >= model->prototypes.size()) {
            differences.add(name + " is not in the file");
            continue;
        }
        const reader::Prototype &block = model->prototypes[number];
        compareVertices(number, positions, block, differences);
        report.trianglesFound += compareTriangles(name, std::move(triangles), leftOut, block, differences);
    }
    // Non-finite triangles are summed over all layers and reported once, as a total.
    if (nonFinite > 0)
        differences.add(std::to_string(nonFinite) + (nonFinite == 1 ? " triangle has" : " triangles have") +
                        " a coordinate that is not a finite number and cannot be in the file");
    report.ok = differences.empty();
    report.differences = differences.lines();
    return report;
}

}  // namespace quarnel::host
