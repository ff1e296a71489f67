#include "sound/wave.h"
#include "base/checked.h"

#include <cstring>

const uint8_t kWavePcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool WAVplayable(const WaveFormat& f, PLTaudioFormat* out) {
    bool pcm = f.formatTag == kWaveTagPcm ||
               (f.formatTag == kWaveTagExtensible && f.cbSize >= 22 &&
                std::memcmp(f.subFormat, kWavePcmSubFormat, sizeof kWavePcmSubFormat) == 0);
    if (!pcm) return false;
    if (f.channels < 1 || f.channels > 8) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
    if (f.samplesPerSec < 100 || f.samplesPerSec > 768000) return false;
    if (out) *out = PLTaudioFormat{(int32_t)f.samplesPerSec, f.channels, f.bitsPerSample};
    return true;
}

WaveFormat WAVmakeFormat(int32_t channels, int32_t bits, int32_t rate) {
    WaveFormat w{};
    w.samplesPerSec = (uint32_t)rate;
    w.channels = (uint16_t)channels;
    w.bitsPerSample = (uint16_t)bits;
    w.blockAlign = (uint16_t)((bits * channels + 7) / 8);
    w.avgBytesPerSec = w.blockAlign * (uint32_t)rate;
    if (channels <= 2) {
        w.formatTag = kWaveTagPcm;
    } else {
        w.formatTag = kWaveTagExtensible;
        w.cbSize = 22;
        w.validBits = 1;
        w.channelMask = channels == 4 ? 0x33 : channels == 6 ? 0x3F : channels == 8 ? 0xFF : 0;
        std::memcpy(w.subFormat, kWavePcmSubFormat, sizeof w.subFormat);
    }
    return w;
}

namespace {

// Finds the chunk `id` from `off` on; every size is checked against the image.
// Mended: the original walked on past the end of the file.
bool findChunk(const uint8_t* image, uint32_t size, uint64_t off, const char* id, uint32_t* dataStart,
               uint32_t* chunkSize, uint64_t* next) {
    while (off + 8 <= size) {
        uint32_t csize = RDu32(image + off + 4);
        if (std::memcmp(image + off, id, 4) == 0) {
            *dataStart = (uint32_t)(off + 8);
            *chunkSize = csize;
            *next = off + 8 + (uint64_t)csize;
            return true;
        }
        off += 8 + (uint64_t)csize;  // no padding byte, as the original
    }
    return false;
}

}  // namespace

int WAVparse(const uint8_t* image, uint32_t size, WaveInfo* out) {
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return 0;
    uint32_t fmtStart, fmtSize, dataStart, dataSize;
    uint64_t next;
    if (!findChunk(image, size, 12, "fmt ", &fmtStart, &fmtSize, &next)) return 0;
    // Mended: the fmt chunk must hold at least the 16 bytes of a PCM format, all in the file.
    if (fmtSize < 16 || (uint64_t)fmtStart + fmtSize > size) return 0;
    WaveInfo w{};
    uint8_t raw[40] = {};
    // The first 18 bytes and as many extension bytes as cbSize says (at most 22), never
    // past the chunk: a 16-byte chunk has no cbSize of its own.
    uint32_t n = fmtSize < 18 ? 16 : 18;
    std::memcpy(raw, image + fmtStart, n);
    if (n == 18) {
        uint32_t ext = RDu16(raw + 16);
        if (ext > 22) ext = 22;
        if (ext > fmtSize - 18) ext = fmtSize - 18;
        std::memcpy(raw + 18, image + fmtStart + 18, ext);
        WRu16(raw + 16, (uint16_t)ext);
    }
    std::memcpy(&w.format, raw, sizeof raw);
    if (!WAVplayable(w.format, nullptr)) return 0;
    if (!findChunk(image, size, next, "data", &dataStart, &dataSize, &next)) return 0;
    // A data chunk longer than the file keeps the whole frames that are there.
    uint32_t have = size - dataStart;
    uint32_t bytes = dataSize < have ? dataSize : have;
    bytes -= bytes % w.format.blockAlign;
    if (bytes == 0) return 0;
    w.pcmOffset = dataStart;
    w.pcmBytes = bytes;
    if (out) *out = w;
    return 1;
}
