// A picture in memory: rows from the top, three bytes (R, G, B) a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel::preview {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t *at(int x, int y) {
        return pixels.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   3;
    }
};

}  // namespace quarnel::preview
