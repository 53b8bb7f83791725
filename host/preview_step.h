// The picture of an export (--preview): made from the written file, read
// back as a world's viewer would read it, never from the input.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"

namespace quarnel::host {

struct PreviewRequest {
    std::string picture;  // the PNG's path
    int width = 0;
    int height = 0;
};

// What --preview and --preview-size ask for with this output: the picture
// goes to the --preview path, or for --preview alone beside the output with
// ".png" for its extension. Returns false, with the reason in *error, for a
// size out of range or no name to derive the picture's from (the model goes
// to standard output); *request stays empty when no preview was asked for.
bool planPreview(const Options &options, const std::string &output, std::optional<PreviewRequest> *request,
                 std::string *error);

// Draws the model file at `modelFile` into the requested picture, naming it
// `shownName` in the caption. Returns nothing on success, otherwise the
// reason.
std::optional<std::string> writePreview(const std::string &modelFile, const std::string &shownName,
                                        const PreviewRequest &request);

}  // namespace quarnel::host
