#include "host/verify.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "host/position_key.h"
#include "reader/rwx_reader.h"
#include "rwx/number_format.h"

namespace quarnel::host {
namespace {

constexpr std::size_t kShownDifferences = 20;
constexpr std::size_t kShownTrianglesPerLayer = 3;

std::string fixed4(float value) {
    char text[rwx::kFixedFormatMaxLength];
    return std::string(text, rwx::formatFixed4(value, text));
}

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

// The positions of the export in first-met order, with the text the module
// writes for each.
class ExpectedPositions {
  public:
    std::size_t place(const float *vertex) {
        const auto [entry, added] = places_.try_emplace(positionKey(vertex), texts_.size());
        if (added) texts_.push_back(fixed4(vertex[0]) + " " + fixed4(vertex[1]) + " " + fixed4(vertex[2]));
        return entry->second;
    }
    const std::vector<std::string> &texts() const { return texts_; }

  private:
    std::unordered_map<PositionKey, std::size_t, PositionKeyHash> places_;
    std::vector<std::string> texts_;
};

std::string vertexText(const reader::Vertex &vertex) {
    return vertex.text[0] + " " + vertex.text[1] + " " + vertex.text[2];
}

std::string triangleText(const std::string &a, const std::string &b, const std::string &c) {
    return "(" + a + ") (" + b + ") (" + c + ")";
}

void compareVertices(std::size_t number, const std::vector<std::string> &expected,
                     const std::vector<reader::Vertex> &written, Differences &differences) {
    if (written.size() != expected.size())
        differences.add("layer " + std::to_string(number) + " lists " + std::to_string(written.size()) +
                        " vertices, expected the " + std::to_string(expected.size()) +
                        " positions met so far");
    for (std::size_t i = 0; i < std::min(written.size(), expected.size()); ++i) {
        if (vertexText(written[i]) != expected[i]) {
            differences.add("layer " + std::to_string(number) + " vertex " + std::to_string(i + 1) + " is (" +
                            vertexText(written[i]) + "), expected (" + expected[i] + ")");
            return;
        }
    }
}

// Compares the layer's triangles as multisets of corner texts; returns how
// many expected triangles the file holds.
std::size_t compareTriangles(std::size_t number, std::map<std::string, long> expected,
                             const reader::Prototype &block, Differences &differences) {
    std::size_t found = 0;
    std::vector<std::string> extra;
    for (const reader::Triangle &triangle : block.triangles) {
        const std::string text = triangleText(vertexText(block.vertices[triangle[0] - 1]),
                                              vertexText(block.vertices[triangle[1] - 1]),
                                              vertexText(block.vertices[triangle[2] - 1]));
        const auto entry = expected.find(text);
        if (entry != expected.end() && entry->second > 0) {
            --entry->second;
            ++found;
        } else {
            extra.push_back(text);
        }
    }
    std::vector<std::string> missing;
    for (const auto &[text, left] : expected)
        for (long i = 0; i < left; ++i) missing.push_back(text);
    const std::string layer = "layer " + std::to_string(number);
    if (!missing.empty())
        differences.add(layer + " lacks " + std::to_string(missing.size()) + " of its triangles");
    for (std::size_t i = 0; i < std::min(missing.size(), kShownTrianglesPerLayer); ++i)
        differences.add(layer + " lacks the triangle " + missing[i]);
    if (!extra.empty())
        differences.add(layer + " holds " + std::to_string(extra.size()) +
                        " triangles that are not in the model");
    for (std::size_t i = 0; i < std::min(extra.size(), kShownTrianglesPerLayer); ++i)
        differences.add(layer + " holds the stray triangle " + extra[i]);
    return found;
}

void checkFrame(const LayerPlan &plan, const reader::Model &model, Differences &differences) {
    if (!model.complete) differences.add("the file ends before its closing block");
    const std::size_t instanced = std::max<std::size_t>(plan.layers.size(), 1);
    if (model.complete && model.instancedLayers.size() != instanced)
        differences.add("the closing block instances " + std::to_string(model.instancedLayers.size()) +
                        " layers, expected " + std::to_string(instanced));
    for (std::size_t i = 0; i < model.prototypes.size(); ++i) {
        const reader::Prototype &block = model.prototypes[i];
        if (block.layer != static_cast<int>(i))
            differences.add("block " + std::to_string(i + 1) + " is not layer " + std::to_string(i));
        else if (!block.closed)
            differences.add("layer " + std::to_string(i) + " is not closed");
    }
    if (model.prototypes.size() > plan.layers.size())
        differences.add("the file holds " + std::to_string(model.prototypes.size()) + " layers, expected " +
                        std::to_string(plan.layers.size()));
}

}  // namespace

VerifyReport verifyExport(const LayerPlan &plan, std::string_view fileBytes) {
    VerifyReport report;
    Differences differences;
    std::string fault;
    const std::optional<reader::Model> model = reader::parseModel(fileBytes, &fault);
    if (!model) {
        report.differences = {"the file does not read as a model file: " + fault};
        return report;
    }
    checkFrame(plan, *model, differences);

    ExpectedPositions positions;
    std::size_t nonFinite = 0;
    for (std::size_t number = 0; number < plan.layers.size(); ++number) {
        std::map<std::string, long> triangles;
        for (const PlannedPatch &patch : plan.layers[number].patches) {
            for (std::size_t t = patch.firstTriangle; t < patch.firstTriangle + patch.triangleCount; ++t) {
                const float *corners[3];
                for (int k = 0; k < 3; ++k)
                    corners[k] = &patch.mesh->vertices[3 * patch.mesh->triangles[3 * t + k]];
                if (!isFinitePosition(corners[0]) || !isFinitePosition(corners[1]) ||
                    !isFinitePosition(corners[2])) {
                    ++nonFinite;
                    continue;
                }
                const std::size_t a = positions.place(corners[0]), b = positions.place(corners[1]),
                                  c = positions.place(corners[2]);
                if (a == b || b == c || a == c) continue;
                const auto &text = positions.texts();
                ++triangles[triangleText(text[a], text[b], text[c])];
            }
        }
        if (number >= model->prototypes.size()) {
            differences.add("layer " + std::to_string(number) + " is not in the file");
            continue;
        }
        const reader::Prototype &block = model->prototypes[number];
        compareVertices(number, positions.texts(), block.vertices, differences);
        report.trianglesFound += compareTriangles(number, std::move(triangles), block, differences);
    }
    if (nonFinite > 0)
        differences.add(std::to_string(nonFinite) + (nonFinite == 1 ? " triangle has" : " triangles have") +
                        " a coordinate that is not a finite number and cannot be in the file");
    report.ok = differences.empty();
    report.differences = differences.lines();
    return report;
}

}  // namespace quarnel::host
