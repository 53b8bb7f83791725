// Small made-up pictures for the report's tests, written with libpng directly.
#pragma once

#include <string>

namespace quarnel::host::batch::test_pictures {

// A width x height RGB picture in one colour with a darker border.
void writeTestPng(const std::string &path, int width, int height, unsigned char red, unsigned char green,
                  unsigned char blue);

}  // namespace quarnel::host::batch::test_pictures
