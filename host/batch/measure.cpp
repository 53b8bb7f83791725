/*
 * Reads a written file back and counts distinct positions by the three coordinate texts of each
 * vertex, across all prototypes, so positions written the same way count once. A failure to read
 * or parse the file gives 0.
 */
#include "host/batch/measure.h"

#include <array>
#include <set>

#include "reader/rwx_reader.h"

namespace quarnel::host::batch {

std::uint64_t distinctPositions(const std::string &path) {
    const std::optional<std::string> bytes = reader::readFile(path);
    std::string error;
    const std::optional<reader::Model> model = bytes ? reader::parseModel(*bytes, &error) : std::nullopt;
    if (!model) return 0;
    std::set<std::array<std::string, 3>> positions;
    for (const reader::Prototype &prototype : model->prototypes)
        for (const reader::Vertex &vertex : prototype.vertices) positions.insert(vertex.text);
    return positions.size();
}

}  // namespace quarnel::host::batch
