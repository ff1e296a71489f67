// Resolving bare names and opening them, with the 17 start-up archives mounted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/resolve.h"
#include "fixtures.h"
#include "platform/hostfs.h"

namespace {

// Times the way from a bare name to an open handle. The first run writes seventeen archives of
// small entries and mounts them; each iteration then formats a stored name without its extension,
// resolves it to a path and opens that.
const char* const kArchives[17] = {
    "Zam_AD9.fpk", "Zam_AD8.fpk", "Zam_AD7.fpk", "Zam_AD6.fpk", "Zam_AD5.fpk", "Zam_AD4.fpk",
    "Zam_AD3.fpk", "Zam_AD2.fpk", "Zam_AD1.fpk", "Zam_Sys.fpk", "Zam_Grp.fpk", "Zam_Snd.fpk",
    "Zam_Vo1.fpk", "Zam_Vo2.fpk", "Zam_Vo3.fpk", "Zam_Vo4.fpk", "Zam_Bgm.fpk",
};
constexpr int kPerArchive = 400;

void mountAll() {
    static bool done = false;
    // The library may call the benchmark body several times to settle the iteration count, so the
    // archives are written and mounted once.
    if (done) return;
    done = true;
    const std::string dir = FIXgameFolder();
    for (int a = 0; a < 17; a++) {
        std::vector<FpkWriteEntry> entries;
        for (int i = 0; i < kPerArchive; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "p%02d_%04d.PNG", a, i);
            entries.push_back({name, Bytes(16, (uint8_t)i), false});
        }
        FIXwrite(dir, kArchives[a], FIXarchive("Graph\\", entries));
    }
    int32_t slots = 0;
    // The running sum is the next free slot, so each archive goes after those already mounted.
    for (const char* a : kArchives) slots += FPKmount(a, slots);
}

void BM_ResolveAndOpen(benchmark::State& state) {
    mountAll();
    char out[260];
    uint32_t n = 0;
    for (auto _ : state) {
        char name[16];
        // The archive changes every 7 names: n = 7 gives p01_0007, and n = 119 is back at
        // p00_0119.
        std::snprintf(name, sizeof name, "p%02u_%04u", (n / 7) % 17, n % kPerArchive);
        n++;
        uint32_t flags = 0, size = 0;
        if (!FILEresolve(out, sizeof out, &flags, name, "Graph", RESOLVE_USUAL)) state.SkipWithError("not found");
        FileHandle h = FPKopen(out, &size);
        if (!h) state.SkipWithError("did not open");
        FILEclose(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveAndOpen);

}  // namespace

BENCHMARK_MAIN();
