// WAV files come from archives and loose files: any bytes must be refused, or give a
// format the mixer plays and PCM inside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    WaveInfo w;
    if (!WAVparse(data, (uint32_t)size, &w)) return 0;
    if ((uint64_t)w.pcmOffset + w.pcmBytes > size || w.pcmBytes == 0 || w.pcmBytes % w.format.blockAlign) std::abort();
    if (!WAVplayable(w.format, nullptr)) std::abort();
    return 0;
}
