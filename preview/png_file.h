// Saves a picture as an 8-bit RGB PNG through libpng. The file is written
// beside its path under a temporary name and renamed into place only when
// complete: a failed write leaves whatever was at the path untouched, and a
// signal that ends the program leaves no temporary file.
#pragma once

#include <string>

#include "preview/image.h"

namespace quarnel::preview {

// Returns false, with the file and the reason in *error, on any failure.
bool writePng(const Image &image, const std::string &path, std::string *error);

}  // namespace quarnel::preview
