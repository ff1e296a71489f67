// Ogg files come from archives and loose files: opening any bytes over the memory
// callbacks and decoding them whole into a channel must fail cleanly or stay inside
// the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "files/fileapi.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/dsl.h"
#include "sound/oggstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        PLTinit(HLbackend());
        return DSLcreate(1, 0x800) == 1;
    }();
    if (!ready || size > (1u << 20)) return 0;
    uint8_t* block = (uint8_t*)MEMrealloc(nullptr, 0, nullptr, 0, (uint32_t)size);
    if (!block) return 0;
    std::memcpy(block, data, size);
    OggStream s;
    if (!s.OpenImage(block, (uint32_t)size)) return 0;
    // Keep runs quick: a claimed length above about a minute is not decoded.
    if (s.TotalFrames() <= 44100 * 60) s.DecodeToChannel(0);
    s.SetLoopStart(1000);
    s.SetLoopEnd(-1);
    s.Close();
    return 0;
}
