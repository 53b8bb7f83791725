/*
 * Builds the benchmarks' fixed inputs: corner lists for the weld, patch records for whole exports,
 * and value sets for the number formatter. Each set comes from a Random with its own constant
 * seed, so every run sees the same data. distinctPositions supplies pools of unrepeated positions,
 * and poolIndex chooses which of them each layer's corners reuse, which sets how many repeats a
 * weld finds.
 */
#include "bench/workloads.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "geometry/weld.h"

namespace quarnel::bench {
namespace {

// xorshift64*: fast, deterministic and good enough to scatter positions.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  private:
    std::uint64_t state_;
};

// A coordinate of model scale with four significant decimals, as modelling
// tools tend to produce.
float modelCoordinate(Random &random) {
    // next() % 2000000 gives 0 to 1999999, so coordinates run from -500 to 499.9995 in steps of
    // 0.0005; a draw of 1234567 gives 617.2835 - 500 = 117.2835 before rounding to float.
    return static_cast<float>(static_cast<double>(random.next() % 2000000) / 2000.0 - 500.0);
}

Position widen(float x, float y, float z) { return {x, y, z}; }

std::vector<Position> distinctPositions(std::size_t count, std::uint64_t seed) {
    Random random(seed);
    std::set<std::tuple<float, float, float>> seen;
    std::vector<Position> positions;
    while (positions.size() < count) {
        const float x = modelCoordinate(random), y = modelCoordinate(random), z = modelCoordinate(random);
        // Duplicates are compared after rounding to float and rejected, so the result holds
        // exactly count pairwise distinct positions.
        if (seen.emplace(x, y, z).second) positions.push_back(widen(x, y, z));
    }
    return positions;
}

// Corner k of layer `layer` in a pool of `poolSize`: the first layer takes
// positions 0 .. 3T-1 in order, later layers walk the pool with a stride
// coprime to its size, so that consecutive corners land far apart.
std::size_t poolIndex(std::size_t corner, int layer, std::size_t poolSize) {
    if (layer == 0) return corner;
    // With a pool of 20000, corner 2 of layer 1 maps to (2 * 7919 + 97) % 20000 = 15935; pools of
    // 7919 or fewer use stride 1, which only shifts each layer by 97 * layer.
    const std::size_t stride = poolSize > 7919 ? 7919 : 1;
    return (corner * stride + static_cast<std::size_t>(layer) * 97) % poolSize;
}

}  // namespace

Corners distinctCorners() { return distinctPositions(3 * kCapacityTriangles, 1); }

Corners surfaceCorners() {
    // 101 x 33 quads of two triangles each: 6666 triangles over 102 x 34
    // positions.
    constexpr int kColumns = 101, kRows = 33;
    const auto at = [](int column, int row) {
        const float x = static_cast<float>(column) * 0.25f - 12.5f;
        const float y = static_cast<float>(row) * 0.25f - 4.0f;
        const float z = static_cast<float>(std::sin(x * 0.3) * std::cos(y * 0.2) * 3.0);
        return widen(x, y, z);
    };
    Corners corners;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const Position a = at(column, row), b = at(column + 1, row);
            const Position c = at(column, row + 1), d = at(column + 1, row + 1);
            // Neighbouring quads share positions, so an inner position recurs in six corners: 101
            // x 33 x 6 = 19998 corners over 3468 positions.
            corners.insert(corners.end(), {a, b, d, a, d, c});
        }
    }
    return corners;
}

Corners pooledLayerCorners() {
    constexpr std::size_t kPool = QUARNEL_MAX_EXPORT_POSITIONS;
    const std::vector<Position> pool = distinctPositions(kPool, 2);
    Corners corners;
    // Every layer takes 3 * kCapacityTriangles corners from the same pool, so later layers reuse
    // earlier layers' positions in a scattered order.
    for (int layer = 0; layer < kLayerCount; ++layer)
        for (std::size_t k = 0; k < 3 * kCapacityTriangles; ++k)
            corners.push_back(pool[poolIndex(k, layer, kPool)]);
    return corners;
}

bool weldInLayers(const Corners &corners, std::vector<std::int32_t> &numbers) {
    constexpr std::size_t kLayer = geometry::kMaxLayerCorners;
    bool everyCornerNumbered = true;
    // Corners are cut into chunks of one layer's capacity; two and a half layers' worth makes
    // three calls, the last with half a layer.
    for (std::size_t first = 0; first < corners.size(); first += kLayer) {
        const std::size_t count = std::min(kLayer, corners.size() - first);
        // The &= keeps going past a failed chunk, so every chunk is still welded and the result
        // tells whether any corner went unnumbered.
        everyCornerNumbered &=
            geometry::weldCorners(corners.data() + first, static_cast<std::int32_t>(count), numbers.data());
    }
    return everyCornerNumbered;
}

ExportModel pooledExportModel(int triangles, int layers) {
    constexpr int kPatchTriangles = 512;
    const auto cornerCount = static_cast<std::size_t>(3 * triangles);
    const std::vector<Position> pool = distinctPositions(cornerCount + 1, 3);
    ExportModel model;
    for (int layer = 0; layer < layers; ++layer) {
        LayerPatches patches;
        for (int first = 0; first < triangles; first += kPatchTriangles) {
            // Patches hold up to 512 triangles: 1200 triangles become patches of 512, 512 and 176.
            const int count = std::min(kPatchTriangles, triangles - first);
            std::vector<float> vertices;
            std::vector<std::int32_t> indices;
            for (int corner = 0; corner < 3 * count; ++corner) {
                const Position &p =
                    pool[poolIndex(static_cast<std::size_t>(3 * first + corner), layer, pool.size())];
                vertices.insert(vertices.end(),
                                {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
                // Each corner gets its own vertex and index, so no patch shares a vertex; repeats
                // come only from a pool position recurring.
                indices.push_back(corner);
            }
            patches.vertices.push_back(std::move(vertices));
            patches.triangles.push_back(std::move(indices));
        }
        // Records are filled only after every patch's arrays are stored, and they point into those
        // arrays, so the model must outlive any use of its records.
        for (std::size_t i = 0; i < patches.vertices.size(); ++i) {
            PatchRecord record{};
            record.triangleCount = static_cast<std::int32_t>(patches.triangles[i].size() / 3);
            record.vertices = patches.vertices[i].data();
            record.triangles = patches.triangles[i].data();
            patches.records.push_back(record);
        }
        model.layers.push_back(std::move(patches));
    }
    return model;
}

std::vector<double> modelScaleValues(std::size_t count) {
    Random random(4);
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(static_cast<float>((random.unit() * 2.0 - 1.0) * 999.0));
    return values;
}

std::vector<double> wideRangeValues(std::size_t count) {
    Random random(5);
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        // An exponent uniform in [-6, 9) spreads magnitudes evenly over the decades from 1e-6 to
        // just under 1e9; the low bit of a second draw picks the sign.
        const double magnitude = std::pow(10.0, -6.0 + 15.0 * random.unit());
        values.push_back(static_cast<float>(random.next() % 2 ? magnitude : -magnitude));
    }
    return values;
}

}  // namespace quarnel::bench
