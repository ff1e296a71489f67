// One 800x600 movie picture turned into the window's B,G,R,x pixels and mixed: one
// stream filling the window, and four (the first filling it, three more at 400x300
// with alpha 1/2), beside a plain copy of the window's bytes timed in the same loop;
// "x_copy" is the picture's time over the copy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/movie/ffmovie.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Picture {
    std::vector<uint8_t> y, u, v;
    const uint8_t* planes[3];
    int strides[3] = {kW, kW / 2, kW / 2};
    Picture() : y((size_t)kW * kH), u((size_t)kW * kH / 4), v((size_t)kW * kH / 4) {
        for (size_t i = 0; i < y.size(); i++) y[i] = (uint8_t)(16 + (i * 7) % 220);
        for (size_t i = 0; i < u.size(); i++) u[i] = (uint8_t)(64 + (i * 3) % 128), v[i] = (uint8_t)(200 - i % 128);
        planes[0] = y.data(), planes[1] = u.data(), planes[2] = v.data();
    }
};

void Streams(benchmark::State& state) {
    const int streams = (int)state.range(0);
    Picture pic;
    std::vector<uint32_t> window((size_t)kW * kH), small((size_t)kW * kH / 4);
    std::vector<uint32_t> full((size_t)kW * kH);
    MVconverter* whole = MVconverterCreate(kW, kH, kW, kH);
    MVconverter* quarter = MVconverterCreate(kW, kH, kW / 2, kH / 2);
    std::vector<uint32_t> copy((size_t)kW * kH);
    using Clock = std::chrono::steady_clock;
    double work = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        MVconvert(whole, pic.planes, pic.strides, full.data());
        MVblend(window.data(), kW, kH, full.data(), kW, kH, 0, 0, 256);
        for (int s = 1; s < streams; s++) {
            MVconvert(quarter, pic.planes, pic.strides, small.data());
            MVblend(window.data(), kW, kH, small.data(), kW / 2, kH / 2, (s & 1) * kW / 2, (s >> 1) * kH / 2, 128);
        }
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(copy.data(), window.data(), window.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        work += std::chrono::duration<double>(t1 - t0).count();
        peer += std::chrono::duration<double>(t2 - t1).count();
    }
    if (peer > 0) state.counters["x_copy"] = work / peer;
    MVconverterFree(whole);
    MVconverterFree(quarter);
    state.SetBytesProcessed((int64_t)state.iterations() * kW * kH * 4);
}
BENCHMARK(Streams)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The peer: copying the window's bytes once.
void CopyWindow(benchmark::State& state) {
    std::vector<uint32_t> a((size_t)kW * kH, 0x123456), b((size_t)kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kW * kH * 4);
}
BENCHMARK(CopyWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
