// The mixer against real time: 32 voices of 16-bit stereo into the 44.1 kHz device,
// half of them WAV sounds resampled from 22.05 kHz, half looping Ogg streams whose
// decode threads keep their rings full. Each iteration mixes one second of sound;
// "core%" is the mixer's time as a share of that second (the goal: below 2 %), and
// "decode%" the decode threads' processor time over the same second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sndwriter.h"
#include "sound/dsl.h"
#include "sound/ogg.h"

namespace {

double cpuSeconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

bool setUp(int wavVoices, int oggVoices, int wavRate) {
    PLTinit(HLbackend());
    std::string dir = FIXgameFolder();
    FIXwrite(dir, "Sound/se.wav", WAVfile(2, wavRate, 16, SNDtone(2, wavRate * 2, wavRate)));
    FIXwrite(dir, "Sound/bgm.ogg", OGGfile(2, 44100, SNDtone(2, 44100 * 5, 44100)));
    if (!DSLcreate(1, 0x800) || !OGGinit()) return false;
    for (int ch = 0; ch < wavVoices; ch++) {
        if (!DSLloadTable(ch, "Sound\\se.wav")) return false;
        DSLsetVolume(ch, 20);
        DSLplay(ch, 1);
    }
    for (int ch = wavVoices; ch < wavVoices + oggVoices; ch++) {
        if (!OGGopen(ch, "Sound\\bgm.ogg") || !OGGplay(ch, "bgm", 0, -1, 20, 20)) return false;
    }
    return true;
}

void tearDown() {
    OGGshutdown();
    DSLrelease();
    PLTshutdown();
}

void mixSeconds(benchmark::State& state, int wavVoices, int oggVoices, int wavRate) {
    if (!setUp(wavVoices, oggVoices, wavRate)) {
        state.SkipWithError("the sounds did not load");
        tearDown();
        return;
    }
    constexpr int kBlock = 1024;  // what the SDL device asks for at a time
    std::vector<int16_t> out(kBlock * 2);
    double mixed = 0, decoded = 0, seconds = 0;
    for (auto _ : state) {
        double mixTime = 0;
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), own0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int done = 0; done < 44100; done += kBlock) {
            OGGsettle();  // the producers catch up, as they would in real time
            auto t0 = std::chrono::steady_clock::now();
            PLTmixRender(out.data(), kBlock, 2, 16);
            mixTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, own = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - own0;
        state.SetIterationTime(mixTime);
        mixed += mixTime;
        decoded += cpu - own;
        seconds += 1;
        benchmark::DoNotOptimize(out.data());
    }
    for (int ch = wavVoices; ch < wavVoices + oggVoices; ch++)
        if (!OGGoutputs[ch]->Playing()) state.SkipWithError("a stream ran dry: its producer did not keep up");
    state.counters["core%"] = 100.0 * mixed / seconds;
    state.counters["decode%"] = 100.0 * decoded / seconds;
    tearDown();
}

void BM_Mixer32Voices(benchmark::State& state) { mixSeconds(state, 16, 16, 22050); }
BENCHMARK(BM_Mixer32Voices)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same 32 voices without resampling or streams: the mixing alone.
void BM_Mixer32StaticVoicesAtDeviceRate(benchmark::State& state) { mixSeconds(state, 32, 0, 44100); }
BENCHMARK(BM_Mixer32StaticVoicesAtDeviceRate)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
