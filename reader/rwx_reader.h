// A reader of the model files that the module writes, strict about their
// shape: CR LF line ends, the header, prototype blocks, the clump and the
// closing keyword in order, vertex numbers within their block, and triangle
// lines in reversed pairs. The export tool's --verify, the tests and the fuzz
// target share it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::reader {

struct Vertex {
    std::array<std::string, 3> text;  // the coordinates as written
    std::array<double, 3> value;
};

using Triangle = std::array<std::int32_t, 3>;

struct Prototype {
    int layer = -1;  // -1: the body came without an opening line
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;  // the first line of each pair
    bool closed = false;
};

struct Model {
    std::vector<Prototype> prototypes;
    std::vector<int> instancedLayers;
    bool hasClump = false;
    bool complete = false;  // ends with the closing keyword
};

// Parses a file's bytes. On a malformed file returns nothing and puts the
// line number and the fault into *error.
std::optional<Model> parseModel(std::string_view bytes, std::string *error);

std::optional<std::string> readFile(const std::string &path);

}  // namespace quarnel::reader
