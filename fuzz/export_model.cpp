/*
 * Predicts the module's answers to the entry points by tracking only what they depend on: whether
 * the file opened, the layer pass, the last in-range layer and whether anything was left out.
 * beginExport resets the export, and beginLayer resets the layer's corners. exportPatch collects
 * finite corners during the first pass. The first endLayer merges the layer's distinct positions
 * into a sorted table of the export's positions. endExport reports complete only for an open file
 * with nothing left out.
 */
#include "fuzz/export_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace quarnel::fuzz {
namespace {

// Positions weld when their coordinates compare equal, so both zeros are one.
float keyOf(float value) { return value == 0.0f ? 0.0f : value; }

}  // namespace

// State resets even when the path does not open; endExport then fails through fileOpen_.
std::int32_t ExportModel::beginExport(const char *path) {
    const bool opens = !std::string_view(path).ends_with("/missing/x.rwx");
    table_.clear();
    layerCorners_.clear();
    corners_ = 0;
    incomplete_ = false;
    fileOpen_ = opens;
    return opens ? 1 : 0;
}

void ExportModel::beginLayer(std::int32_t layer, std::int32_t /*value*/) {
    // An out-of-range layer leaves lastLayer_ unchanged: beginLayer(9) after layer 3 still answers
    // 3.
    leftOut_ = layer < 0 || layer >= QUARNEL_LAYER_COUNT;
    if (!leftOut_) lastLayer_ = layer;
    pass_ = 0;
    corners_ = 0;
    layerCorners_.clear();
}

void ExportModel::exportPatch(const PatchRecord *record) {
    const PatchRecord &patch = *record;
    if (pass_ != 0 || patch.triangleCount <= 0) return;
    if (leftOut_) {
        incomplete_ = true;
        return;
    }
    for (std::int32_t t = 0; t < patch.triangleCount; ++t) {
        // The cap counts corners kept, not triangles seen, so a non-finite triangle uses no room;
        // reaching the cap drops the rest of the patch.
        if (corners_ == 3 * QUARNEL_MAX_LAYER_TRIANGLES) {
            incomplete_ = true;
            return;
        }
        Key corners[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            const float *v = patch.vertices + 3 * patch.triangles[3 * t + k];
            finite = finite && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
            corners[k] = {keyOf(v[0]), keyOf(v[1]), keyOf(v[2])};
        }
        if (!finite) {
            incomplete_ = true;
            continue;
        }
        corners_ += 3;
        layerCorners_.insert(layerCorners_.end(), std::begin(corners), std::end(corners));
    }
}

// Which new positions find a slot once the table is full does not matter
// here: the first one left out already makes the export incomplete.
void ExportModel::weld() {
    std::sort(layerCorners_.begin(), layerCorners_.end());
    layerCorners_.erase(std::unique(layerCorners_.begin(), layerCorners_.end()), layerCorners_.end());
    std::vector<Key> added;
    std::set_difference(layerCorners_.begin(), layerCorners_.end(), table_.begin(), table_.end(),
                        std::back_inserter(added));
    // With room for N and table_ holding N - 9, fifteen new positions keep only 9.
    if (table_.size() + added.size() > QUARNEL_MAX_EXPORT_POSITIONS) {
        incomplete_ = true;
        added.resize(QUARNEL_MAX_EXPORT_POSITIONS - table_.size());
    }
    // Appending then merging keeps table_ sorted, which the next layer's set_difference needs.
    const auto middle = table_.insert(table_.end(), added.begin(), added.end());
    std::inplace_merge(table_.begin(), middle, table_.end());
}

std::int32_t ExportModel::endLayer() {
    // pass_ stays 2 after the third call, so further endLayer calls keep answering finished.
    if (pass_ == 0) {
        if (!leftOut_) weld();
        pass_ = 1;
        return QUARNEL_LAYER_ANOTHER_PASS;
    }
    if (pass_ == 1) {
        pass_ = 2;
        return QUARNEL_LAYER_ANOTHER_PASS;
    }
    return QUARNEL_LAYER_FINISHED;
}

std::int32_t ExportModel::endExport() {
    const bool wasOpen = fileOpen_;
    fileOpen_ = false;
    return wasOpen && !incomplete_ ? QUARNEL_EXPORT_COMPLETE : QUARNEL_EXPORT_FAILED;
}

}  // namespace quarnel::fuzz
