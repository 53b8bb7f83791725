// Four-decimal conversion of the same values by the module's formatter and by
// the C library's two: snprintf("%.4f") and std::to_chars with fixed
// precision 4. Both of those round halfway cases to even, which the model
// file does not want, so they are speed references only.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "bench/statistics.h"
#include "bench/workloads.h"
#include "rwx/number_format.h"

namespace quarnel::bench {
namespace {

// reportPerValue divides by this same count, so it must stay the size the value sets are built
// with.
constexpr std::size_t kValueCount = 4096;

const std::vector<double> &values(int range) {
    // Built once on the first call and shared by every benchmark; the index is a Range, 0 for
    // model-scale and 1 for wide-range values.
    static const std::vector<double> ranges[] = {modelScaleValues(kValueCount), wideRangeValues(kValueCount)};
    return ranges[range];
}

void reportPerValue(benchmark::State &state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValueCount));
    // An iteration-invariant rate multiplies the count by the iterations and divides by the time,
    // and kInvert flips that into time per value: 4096 values in 40 µs show as about 9.8 ns.
    state.counters["per_value"] =
        benchmark::Counter(static_cast<double>(kValueCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void moduleFormat(benchmark::State &state, int range) {
    // Sized by the formatter's own maximum length, unlike the 512-byte buffers the library calls
    // get.
    char text[rwx::kFixedFormatMaxLength];
    for (auto _ : state) {
        for (const double value : values(range)) {
            // DoNotOptimize keeps the returned length live and ClobberMemory makes the written
            // text count as read, so the compiler can neither drop nor merge conversions.
            benchmark::DoNotOptimize(rwx::formatFixed4(value, text));
            benchmark::ClobberMemory();
        }
    }
    reportPerValue(state);
}

void snprintfFormat(benchmark::State &state, int range) {
    char text[512];
    for (auto _ : state) {
        for (const double value : values(range)) {
            benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.4f", value));
            benchmark::ClobberMemory();
        }
    }
    reportPerValue(state);
}

void toCharsFormat(benchmark::State &state, int range) {
    char text[512];
    for (auto _ : state) {
        for (const double value : values(range)) {
            benchmark::DoNotOptimize(
                std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr);
            benchmark::ClobberMemory();
        }
    }
    reportPerValue(state);
}

// The order must match the ranges array in values().
enum Range { kModelScale, kWideRange };

BENCHMARK_CAPTURE(moduleFormat, model, kModelScale)->Name("format/model_scale/module")->Apply(reportMinimum);
BENCHMARK_CAPTURE(snprintfFormat, model, kModelScale)
    ->Name("format/model_scale/snprintf")
    ->Apply(reportMinimum);
BENCHMARK_CAPTURE(toCharsFormat, model, kModelScale)
    ->Name("format/model_scale/to_chars")
    ->Apply(reportMinimum);
BENCHMARK_CAPTURE(moduleFormat, wide, kWideRange)->Name("format/wide_range/module")->Apply(reportMinimum);
BENCHMARK_CAPTURE(snprintfFormat, wide, kWideRange)->Name("format/wide_range/snprintf")->Apply(reportMinimum);
BENCHMARK_CAPTURE(toCharsFormat, wide, kWideRange)->Name("format/wide_range/to_chars")->Apply(reportMinimum);

}  // namespace
}  // namespace quarnel::bench
