// The one-screen report of an export.
#pragma once

#include <cstdint>
#include <string>

#include "host/capacity_check.h"
#include "host/layer_plan.h"
#include "host/scene.h"

namespace quarnel::host {

struct Summary {
    std::string modulePath;
    std::string description;
    std::string extension;
    std::string input;
    std::string output;
    std::uintmax_t bytesWritten = 0;
    double readSeconds = 0;
    double exportSeconds = 0;
    double verifySeconds = 0;
    bool verified = false;
    std::size_t verifiedTriangles = 0;
};

std::string summaryText(const Summary &summary, const Scene &scene, const LayerPlan &plan,
                        const ExportOutcome &outcome, bool verifyRan);

}  // namespace quarnel::host
