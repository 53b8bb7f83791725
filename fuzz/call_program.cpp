/*
 * Turns any byte string into a Program: a fault kind and position first, then calls until the
 * bytes run out or 96 calls are reached. ByteReader hands out bytes and gives zeros past the end,
 * so every input decodes to something. Decoder appends each decoded patch to Program::patches and
 * has ExportPatch calls refer to it by index, so one patch can be sent several times. A running
 * triangle total across the program caps patches once 14000 would be passed. cornerBound reads a
 * decoded program back to bound the corners its ExportPatch calls deliver.
 */
#include "fuzz/call_program.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quarnel::fuzz {
namespace {

// Bounds that keep one input fast while still reaching past both capacities
// of the module (6666 triangles per layer, 19999 positions per export).
constexpr std::size_t kMaxCalls = 96;
// Counts only positive triangle counts; a patch that would take the total past this is cut to at
// most 8 triangles.
constexpr std::int64_t kMaxTrianglesPerProgram = 14000;

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Coordinates whose handling has edges: signed zeros, every kind of
// non-finite value, subnormals, the extremes, four-decimal halfway cases and
// the magnitude from which the writer's 17 significant digits show.
const float kSpecialCoordinates[] = {
    0.0f,
    -0.0f,
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::bit_cast<float>(0x7f800001u),  // signalling NaN
    std::bit_cast<float>(0xffc00123u),  // negative NaN with a payload
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    FLT_MIN,
    FLT_MAX,
    -FLT_MAX,
    1e17f,
    -9.999999e16f,
    0.00005f,
    -0.00005f,
    0.00015f,
    1.00005f,
    -999.999f,
    16777216.0f,
    0.5f,
    -1.0f,
    123456.789f,
};

constexpr std::int32_t kSpecialLayers[] = {-1, -2, 8, 9, 16, 255, 256, 65536, kIntMin, kIntMax, kIntMin + 3};

// Straddles one layer's 6666 triangles and twice that, and 20000 reaches past 19999 positions.
constexpr std::int32_t kCapacityCounts[] = {6665, 6666, 6667, 6700, 13332, 13333, 13334, 20000};

constexpr std::int32_t kNonPositiveCounts[] = {0, -1, -3, -6666, kIntMin, kIntMin + 1, -kIntMax};

class ByteReader {
  public:
    ByteReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }

    // Past the end every read gives zeros, so any input decodes.
    std::uint8_t u8() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    std::uint32_t u32() {
        return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    template <typename T, std::size_t N>
    T pick(const T (&table)[N]) {
        // One byte modulo the table size; e.g. byte 200 on the 11 special layers gives index 2,
        // layer 8.
        return table[u8() % N];
    }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

float decodeCoordinate(ByteReader &in) {
    const std::uint8_t kind = in.u8();
    // Kinds 0 to 95 cycle four times through the 24 special values, 96 to 159 give quarter steps
    // from -8 (96) to 7.75 (159), and 160 to 255 take any bit pattern from four more bytes.
    if (kind < 96) return kSpecialCoordinates[kind % std::size(kSpecialCoordinates)];
    if (kind < 160) return static_cast<float>(kind - 128) * 0.25f;
    return std::bit_cast<float>(in.u32());
}

// Mostly small patches: the large ones cost far more per run, and a few of
// them are enough to reach past the capacities.
std::int32_t decodeTriangleCount(ByteReader &in) {
    const std::uint8_t kind = in.u8() % 16;
    // Ten of sixteen kinds give 0 to 8 triangles, so most patches are small.
    if (kind < 10) return in.u8() % 9;
    switch (kind) {
    case 10:
    case 11:
        return in.u8() % 64;
    case 12: {
        const std::int32_t raw = in.i32();
        // A positive raw value folds into 1 to 14000 (14001 gives 1); zero and negative values
        // pass through unchanged.
        return raw > 0 ? 1 + (raw - 1) % 14000 : raw;
    }
    case 13:
        return in.pick(kCapacityCounts);
    case 14:
        return in.pick(kNonPositiveCounts);
    default:
        return in.u16() % 7000;
    }
}

void decodeVertices(ByteReader &in, std::size_t triangles, scenarios::Patch &patch) {
    std::size_t count = 0;
    const std::uint8_t kind = in.u8() % 4;
    switch (kind) {
    // Kinds 0, 1 and 3 give 1 to 12 or 1 to 256 vertices whatever the triangle count; kind 2 gives
    // one per corner.
    case 0:
        count = 1 + in.u8() % 12;
        break;
    case 1:
    case 3:
        count = 1 + std::size_t{in.u8()};
        break;
    default:
        count = std::max<std::size_t>(3 * triangles, 1);
        break;
    }
    // Distinct positions on a plane, or a small lattice whose corners repeat;
    // the first few vertices take decoded coordinates of every kind.
    const float z = kind == 2 ? static_cast<float>(in.u8()) : 0.0f;
    // Kind 2 takes no decoded coordinates, so a large patch costs only a few bytes; the others
    // decode at most the first 12 vertices.
    const std::size_t explicitCount = kind == 2 ? 0 : std::min<std::size_t>(count, 12);
    patch.vertices.resize(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        float *v = &patch.vertices[3 * i];
        if (i < explicitCount) {
            for (int k = 0; k < 3; ++k) v[k] = decodeCoordinate(in);
        } else if (kind == 2) {
            // Rows of 1000 at height z; e.g. vertex 1234 sits at (234, 1, z).
            v[0] = static_cast<float>(i % 1000);
            v[1] = static_cast<float>(i / 1000);
            v[2] = z;
        } else {
            // Four by four layers stacked upward: vertex 37 sits at (1, 1, 2).
            v[0] = static_cast<float>(i % 4);
            v[1] = static_cast<float>(i / 4 % 4);
            v[2] = static_cast<float>(i / 16);
        }
    }
}

void decodeTriangles(ByteReader &in, std::size_t triangles, scenarios::Patch &patch) {
    // Every kind makes at least one vertex, so the modulo below never divides by zero.
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(patch.vertices.size() / 3);
    const std::uint8_t kind = in.u8() % 3;
    std::uint32_t seed = kind == 2 ? in.u32() : 0;
    patch.triangles.resize(3 * triangles);
    for (std::size_t i = 0; i < patch.triangles.size(); ++i) {
        std::uint32_t index = static_cast<std::uint32_t>(i);
        // Kind 0 takes its first 48 indices from bytes and then counts up, kind 1 only counts up,
        // kind 2 draws from a linear congruential sequence; each is reduced modulo the vertex
        // count, so with 5 vertices index 7 becomes 2.
        if (kind == 0 && i < 48) {
            index = in.u8();
        } else if (kind == 2) {
            seed = seed * 1664525u + 1013904223u;
            index = seed >> 8;
        }
        patch.triangles[i] = static_cast<std::int32_t>(index % vertexCount);
    }
}

class Decoder {
  public:
    Decoder(const std::uint8_t *data, std::size_t size) : in_(data, size) {}

    Program decode() {
        // None fills two of the five entries, so three picks in five inject a fault at operation 1
        // to 8.
        static constexpr FaultKind kFaults[] = {FaultKind::None, FaultKind::None, FaultKind::Open,
                                                FaultKind::Write, FaultKind::Close};
        program_.fault = in_.pick(kFaults);
        program_.faultAt = 1 + in_.u8() % 8u;
        while (!in_.empty() && program_.calls.size() < kMaxCalls) decodeCall();
        return std::move(program_);
    }

  private:
    void decodeCall() {
        switch (in_.u8() % 8) {
        case 0:
            // Layers decoded after a new export count up from 0 again.
            nextLayer_ = 0;
            // One value in eight names a file that cannot open.
            add({.kind = CallKind::BeginExport, .openable = in_.u8() % 8 != 7});
            break;
        case 1: {
            const std::int32_t layer = decodeLayer();
            // A signed value from -128 to 127.
            add({.kind = CallKind::BeginLayer, .layer = layer, .value = in_.u8() - 128});
            break;
        }
        case 2:
            add({.kind = CallKind::ExportPatch, .patch = decodePatch()});
            break;
        case 3:
            add({.kind = CallKind::EndLayer});
            break;
        case 4:
            add({.kind = CallKind::EndExport});
            break;
        case 5:
            add({.kind = CallKind::DescribeMe});
            break;
        default:
            decodeWholeLayer();
            break;
        }
    }

    // A layer as a host makes it: three passes over the same patches.
    void decodeWholeLayer() {
        const std::int32_t layer = decodeLayer();
        // Zero to two patches, decoded once and sent in each of the three passes.
        std::vector<std::size_t> patches(in_.u8() % 3);
        for (std::size_t &patch : patches) patch = decodePatch();
        add({.kind = CallKind::BeginLayer, .layer = layer});
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t patch : patches) add({.kind = CallKind::ExportPatch, .patch = patch});
            add({.kind = CallKind::EndLayer});
        }
    }

    // Mostly the next layer of the export, so that whole exports in the usual
    // order are common; otherwise any number at all.
    std::int32_t decodeLayer() {
        const std::uint8_t kind = in_.u8();
        // Half of all layer bytes take the next layer in sequence.
        if (kind < 128) return nextLayer_++;
        if (kind < 192) return kind % 10;
        if (kind < 240) return in_.pick(kSpecialLayers);
        return in_.i32();
    }

    std::size_t decodePatch() {
        scenarios::Patch patch;
        patch.triangleCount = decodeTriangleCount(in_);
        // A negative count keeps its value in the patch but adds no triangles, indices or budget.
        std::int64_t triangles = std::max(patch.triangleCount, 0);
        // E.g. with 13990 triangles already decoded, a patch of 100 is cut to 8.
        if (triangles > kMaxTrianglesPerProgram - trianglesDecoded_) {
            triangles = std::min<std::int64_t>(triangles, 8);
            patch.triangleCount = static_cast<std::int32_t>(triangles);
        }
        trianglesDecoded_ += triangles;
        decodeVertices(in_, static_cast<std::size_t>(triangles), patch);
        decodeTriangles(in_, static_cast<std::size_t>(triangles), patch);
        program_.patches.push_back(std::move(patch));
        return program_.patches.size() - 1;
    }

    void add(const Call &call) { program_.calls.push_back(call); }

    ByteReader in_;
    Program program_;
    std::int32_t nextLayer_ = 0;
    std::int64_t trianglesDecoded_ = 0;
};

}  // namespace

Program decodeProgram(const std::uint8_t *data, std::size_t size) { return Decoder(data, size).decode(); }

std::size_t cornerBound(const Program &program) {
    std::size_t corners = 0;
    for (const Call &call : program.calls) {
        if (call.kind != CallKind::ExportPatch) continue;
        const std::int32_t count = program.patches[call.patch].triangleCount;
        // Negative counts add nothing and each is capped at 6666, so a count of 20000 adds 19998
        // corners.
        corners += 3 * static_cast<std::size_t>(std::clamp(count, 0, 6666));
    }
    return corners;
}

}  // namespace quarnel::fuzz
