// On a shared machine other work only ever adds time, so the fastest of the
// repetitions is the steadiest estimate; every benchmark reports it beside
// the mean and median.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace quarnel::bench {

inline void reportMinimum(benchmark::internal::Benchmark *benchmark) {
    benchmark->ComputeStatistics("min", [](const std::vector<double> &values) {
        return *std::min_element(values.begin(), values.end());
    });
}

}  // namespace quarnel::bench
