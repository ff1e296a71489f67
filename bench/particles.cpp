// The particle update cycle in a steady state: a sprite emitter over cells 0-999 and a
// trail emitter over 1000-1499, both ranges full, so every tick moves and projects
// 1,500 particles and every emission finds no cell. Beside it, a copy of the slot
// table's bytes. "x 1 ms" is the tick's time over a millisecond (the tick must stay
// well under it), "x memcpy" its time over the copy's.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>
#include "effects/chip.h"
#include "effects/chipkind.h"
#include "effects/chipview.h"
#include "effects/extprm.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "graphics/view.h"

namespace {

using Clock = std::chrono::steady_clock;

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    VIEWreset();
    EXTprmReset();
    CHIPreset();
    RNDstate = 99;
    DXGLcreateSurf(20, 16, 16, kSurfHeap);
    const int32_t ranges[2][3] = {{0, 1, 1000}, {1000, 1, 1500}};
    for (int32_t type = 0; type < 2; type++) {
        const int32_t e = CHIPallocSlot(0);
        CHIPwritePreset(e, type, ranges[type][0], ranges[type][1], ranges[type][2], 20, 65536);
        // Particles that never leave the world box keep the ranges full.
        for (int32_t w = 26; w <= 31; w++) ChipTable[e].w[w] = w % 2 ? 1 << 30 : -(1 << 30);
    }
    CHIPresetView();
    CHIPupdateMany(600);
}

double copySeconds() {
    static double t = 0;
    if (t > 0) return t;
    std::vector<uint8_t> a(sizeof ChipTable, 1), b(sizeof ChipTable);
    const auto t0 = Clock::now();
    for (int i = 0; i < 50; i++) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    t = std::chrono::duration<double>(Clock::now() - t0).count() / 50;
    return t;
}

void report(benchmark::State& st, Clock::time_point t0) {
    const double per = std::chrono::duration<double>(Clock::now() - t0).count() / (double)st.iterations();
    st.counters["x 1 ms"] = per / 0.001;
    st.counters["x memcpy"] = per / copySeconds();
}

void BM_particleTick(benchmark::State& st) {
    setUp();
    copySeconds();
    const auto t0 = Clock::now();
    for (auto _ : st) {
        benchmark::DoNotOptimize(CHIPupdateAll());
        benchmark::ClobberMemory();
    }
    st.counters["particles"] = (double)(ChipLiveCount - 2);
    report(st, t0);
}

void BM_memcpyParticleTable(benchmark::State& st) {
    setUp();
    std::vector<uint8_t> b(sizeof ChipTable);
    copySeconds();
    const auto t0 = Clock::now();
    for (auto _ : st) {
        std::memcpy(b.data(), ChipTable, sizeof ChipTable);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)sizeof ChipTable);
    report(st, t0);
}

BENCHMARK(BM_particleTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpyParticleTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
