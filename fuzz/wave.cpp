// WAV files come from archives and loose files: any bytes must be refused, or give a
// format the mixer plays and PCM inside the image. A file taken then goes the way a
// sound file goes in the engine: read through the file layer into a channel's buffer,
// played through the mixer for a few ticks (looping, so that the loop wraps), stopped.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "base/appstate.h"
#include "gamefolder.h"
#include "harness.h"
#include "sound/dsl.h"
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    WaveInfo w;
    if (!WAVparse(data, (uint32_t)size, &w)) return 0;
    if ((uint64_t)w.pcmOffset + w.pcmBytes > size || w.pcmBytes == 0 || w.pcmBytes % w.format.blockAlign) std::abort();
    if (!WAVplayable(w.format, nullptr)) std::abort();

    static bool device = false;
    if (!device) {
        // The headless backend takes the signals that end a run; the fuzzer keeps its own.
        struct sigaction kept[3];
        const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
        for (int i = 0; i < 3; i++) sigaction(signals[i], nullptr, &kept[i]);
        if (!HARNopenDisplay() || DSLcreate(AppState.mainWindow, 0x800) != 1) std::abort();
        for (int i = 0; i < 3; i++) sigaction(signals[i], &kept[i], nullptr);
        device = true;
    }
    FZputFile("Sound", "SEfuzz.wav", data, size);
    if (!DSLloadTable(3, "Sound\\SEfuzz.WAV")) std::abort();  // what the parser took loads
    DSLsetVolume(3, 80);
    DSLsetPan(3, -30);
    DSLplay(3, 1);
    for (int i = 0; i < 3; i++) PLTaudioTick(15);
    DSLstop(3);
    return 0;
}
