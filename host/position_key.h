// A vertex position as the module welds it: equal exactly when the three
// float coordinates are equal, plus and minus zero alike.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace quarnel::host {

struct PositionKey {
    std::array<float, 3> xyz;
    bool operator==(const PositionKey &) const = default;
};

// Adding +0 turns -0 into +0, so equal positions get equal keys and hashes.
inline PositionKey positionKey(const float *vertex) {
    return {{vertex[0] + 0.0f, vertex[1] + 0.0f, vertex[2] + 0.0f}};
}

inline bool isFinitePosition(const float *vertex) {
    return std::isfinite(vertex[0]) && std::isfinite(vertex[1]) && std::isfinite(vertex[2]);
}

struct PositionKeyHash {
    std::size_t operator()(const PositionKey &key) const {
        std::size_t hash = 0;
        for (const float coordinate : key.xyz) {
            std::uint32_t bits;
            std::memcpy(&bits, &coordinate, sizeof bits);
            hash = hash * 1000003u ^ std::hash<std::uint32_t>()(bits);
        }
        return hash;
    }
};

}  // namespace quarnel::host
