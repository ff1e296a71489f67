/*
 * Builds a 44-byte PCM header in memory, then writes it and the samples to a temporary file beside
 * the target. Only a complete, closed file is renamed to the target; any failure after the open
 * removes the temporary and returns 0.
 */
#include "platform/wav_write.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
}  // namespace

int WAVwrite16(const char* hostPath, const int16_t* samples, size_t frames, int channels, int rate) {
    if (!hostPath || channels < 1 || rate <= 0) return 0;
    const uint64_t bytes = (uint64_t)frames * (uint64_t)channels * 2;
    if (bytes > 0xFFFFFFFFull - 36) return 0;  // beyond what a RIFF size can say
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, (uint32_t)(36 + bytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, (uint16_t)channels);
    put32(h + 24, (uint32_t)rate);
    // 16-bit stereo at 44100 Hz gives 176400 bytes a second here and 4 bytes a frame below.
    put32(h + 28, (uint32_t)(rate * channels * 2));
    put16(h + 32, (uint16_t)(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, (uint32_t)bytes);
    std::string tmp = std::string(hostPath) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 0;
    bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
    if (ok && bytes) ok = std::fwrite(samples, 1, (size_t)bytes, f) == (size_t)bytes;
    // Buffered data may fail to reach the disk only at the close, so that result counts too;
    // fclose stands first so that it runs even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), hostPath) != 0) {
        std::remove(tmp.c_str());
        return 0;
    }
    return 1;
}
