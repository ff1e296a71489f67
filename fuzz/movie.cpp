// Movies come from archives and loose files: opening any bytes as a movie from memory
// and playing it a few hundred frames must fail cleanly or stay inside the buffers.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/headless/headless.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        PLTinit(HLbackend());
        PLTdisplayOpen(800, 600, 0);
        return PLTaudioOpen(PLTaudioFormat{44100, 2, 16}) == 1;
    }();
    if (!ready || size > (1u << 20)) return 0;
    const std::vector<uint8_t> bytes(data, data + size);  // held while the movie is open
    const PLTmovie m = PLTmovieOpen(PLTmovieSource{nullptr, bytes.data(), bytes.size()});
    if (!m) return 0;
    PLTmovieAddSource(m, PLTmovieSource{nullptr, bytes.data(), bytes.size()}, 0.5f, 0.5f, 1.5f, 1.0f, 0.5f);
    PLTmovieSetWindow(m, PLTrect{-10, 20, 300, 260}, 1);
    PLTmoviePlay(m);
    for (int i = 0; i < 200 && !PLTmovieEnded(m); i++) {
        HLadvanceMs(15);
        PLTaudioTick(15);
        PLTmovieUpdate();
        if (i == 50) PLTmovieSeek(m, 2000000);
    }
    PLTmovieClose(m);
    return 0;
}
