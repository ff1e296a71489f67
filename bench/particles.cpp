// The particle update cycle in a steady state: a sprite emitter over cells 0-999 and a
// trail emitter over 1000-1499, both ranges full, so every tick moves and projects
// 1,500 particles and every emission finds no cell. Beside it, a copy of the slot
// table's bytes (figures as in tickpeer.h).
#include <benchmark/benchmark.h>
#include "tickpeer.h"
#include "effects/chip.h"
#include "effects/chipkind.h"
#include "effects/chipview.h"
#include "graphics/extprm.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "graphics/view.h"

namespace {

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

void BM_particleTick(benchmark::State& st) {
    setUp();
    tickpeer::runTick(st, sizeof ChipTable, [] { benchmark::DoNotOptimize(CHIPupdateAll()); });
    st.counters["particles"] = (double)(ChipLiveCount - 2);
}

void BM_memcpyParticleTable(benchmark::State& st) {
    setUp();
    tickpeer::runCopy(st, ChipTable, sizeof ChipTable);
}

BENCHMARK(BM_particleTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpyParticleTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
