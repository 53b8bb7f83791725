// The one-screen report of an export, with every figure saying what it
// counts. A worker process fills it and sends it to the tool, which adds
// what only it knows (the output put in place) and prints it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/wire.h"

namespace quarnel::host {

struct Summary {
    std::string modulePath;
    std::string description;
    std::string extension;
    std::string input;
    std::string output;
    std::string format;
    std::uint64_t meshes = 0;
    std::uint64_t groups = 0;
    std::uint64_t skippedPrimitives = 0;
    std::string layerMode;
    std::uint64_t plannedLayers = 0;
    std::vector<std::string> listedLayers;  // "N patches, M triangles" of the first few layers
    std::uint64_t patches = 0;
    std::uint64_t triangles = 0;   // in the whole model
    std::uint64_t written = 0;     // triangle pairs in the written file
    std::uint64_t degenerate = 0;  // among the triangles the module takes
    std::uint64_t leftOut = 0;
    std::uint64_t modelPositions = 0;    // distinct positions of the whole model ...
    bool modelPositionsComplete = true;  // ... or at least that many
    std::uint64_t takenPositions = 0;    // distinct positions of the triangles the module takes
    std::uint64_t positionCapacity = 0;
    std::uint64_t bytesWritten = 0;  // the size of the file put in place
    double readSeconds = 0;
    double exportSeconds = 0;
    double verifySeconds = 0;
    bool verifyRan = false;
    bool verified = false;
    std::uint64_t verifiedTriangles = 0;
    // Filled by the tool itself, not sent by the worker: the --preview
    // picture, when one was made.
    std::string picture;
    double pictureSeconds = 0;

    void write(WireWriter &out) const;
    void read(WireReader &in);
};

std::string summaryText(const Summary &summary);

}  // namespace quarnel::host
