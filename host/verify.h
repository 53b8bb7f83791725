// Reads a written model file back and checks it against the layer plan that
// produced it: every non-degenerate triangle of the input is in its layer's
// block, in both windings, over the same positions as written by the module
// (four decimals), and every block lists the export's positions met so far
// in first-met order. It checks the whole input: whatever the module left
// out shows as a difference.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/layer_plan.h"

namespace quarnel::host {

struct VerifyReport {
    bool ok = false;
    std::size_t trianglesFound = 0;        // input triangles found in the file
    std::vector<std::string> differences;  // at most a screenful, then a count of the rest
};

VerifyReport verifyExport(const LayerPlan &plan, std::string_view fileBytes);

}  // namespace quarnel::host
