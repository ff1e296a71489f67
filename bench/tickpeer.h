// A logic tick measured beside a copy of the table it walks: "x 1 ms" is the tick's time
// over a millisecond (the tick must stay well under it), "x memcpy" its time over the
// copy's.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace tickpeer {

using Clock = std::chrono::steady_clock;

// Seconds one memcpy of bytes takes, measured once for each size.
inline double copySeconds(size_t bytes) {
    static std::map<size_t, double> measured;
    double& t = measured[bytes];
    if (t > 0) return t;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    const auto t0 = Clock::now();
    for (int i = 0; i < 50; i++) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    t = std::chrono::duration<double>(Clock::now() - t0).count() / 50;
    return t;
}

inline void report(benchmark::State& st, Clock::time_point t0, size_t bytes) {
    const double per = std::chrono::duration<double>(Clock::now() - t0).count() / (double)st.iterations();
    st.counters["x 1 ms"] = per / 0.001;
    st.counters["x memcpy"] = per / copySeconds(bytes);
}

// The tick, timed.
template <class Tick>
void runTick(benchmark::State& st, size_t bytes, Tick tick) {
    copySeconds(bytes);
    const auto t0 = Clock::now();
    for (auto _ : st) {
        tick();
        benchmark::ClobberMemory();
    }
    report(st, t0, bytes);
}

// The peer: a copy of the table's bytes.
inline void runCopy(benchmark::State& st, const void* table, size_t bytes) {
    std::vector<uint8_t> b(bytes);
    copySeconds(bytes);
    const auto t0 = Clock::now();
    for (auto _ : st) {
        std::memcpy(b.data(), table, bytes);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)bytes);
    report(st, t0, bytes);
}

}  // namespace tickpeer
