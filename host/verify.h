// Reads a written model file back and checks it against what the tool
// handed the module: every non-degenerate triangle is in its layer's block,
// in both windings, over the right positions, and every block lists the
// export's positions met so far in first-met order. Each coordinate is
// parsed back and compared in exact arithmetic with the rounding the file
// format promises for the float handed over (host/exact_rounding.h), not
// with text made by the module's own conversion. Whatever the module or the
// plan left out shows as a difference.
//
// Memory is bounded by what the module can take (its layers, triangles per
// layer and positions), never by the size of the input model.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/capacity_check.h"
#include "host/handover.h"

namespace quarnel::host {

struct VerifyReport {
    bool ok = false;
    std::size_t trianglesFound = 0;        // handed triangles found in the file
    std::vector<std::string> differences;  // at most a screenful, then a count of the rest
};

VerifyReport verifyExport(const Handover &handover, const Capacities &capacities, std::string_view fileBytes);

}  // namespace quarnel::host
