/*
 * Builds a WAV file in memory: a 44-byte header, then the samples copied as they lie in memory.
 */
#include "wavwriter.h"
#include "base/checked.h"

#include <cstring>

Bytes FIXwav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
    const uint32_t data = (uint32_t)(samples.size() * 2);
    Bytes b(44 + data);
    uint8_t* p = b.data();
    std::memcpy(p, "RIFF", 4);
    WRu32(p + 4, 36 + data);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    WRu32(p + 16, 16);
    WRu16(p + 20, 1);
    WRu16(p + 22, channels);
    WRu32(p + 24, rate);
    // Bytes per second: 22050 Hz mono gives 44100.
    WRu32(p + 28, rate * channels * 2);
    WRu16(p + 32, (uint16_t)(channels * 2));
    WRu16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    WRu32(p + 40, data);
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (data) std::memcpy(p + 44, samples.data(), data);
    return b;
}
