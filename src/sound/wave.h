// The WAV (RIFF) parser of the channel layer: finds the format and the PCM data in a
// file image, checking every size against the bytes held.
#pragma once
#include <cstdint>
#include "sound/dsl.h"

struct WaveInfo {
    WaveFormat format;   // the fmt chunk's first 18 bytes and its extension (at most 22 bytes)
    uint32_t pcmOffset;  // first PCM byte in the image
    uint32_t pcmBytes;   // whole frames only, never past the image
};

// 1 when the image is a playable WAV: "RIFF" ... "WAVE", a "fmt " chunk of at least 16
// bytes, then (after it) a "data" chunk; PCM (tag 1, or 0xFFFE with the PCM sub-format)
// of 1-8 channels and 8 or 16 bits, block align channels x bits / 8, a rate from 100 to
// 768000 Hz, and at least one whole frame of data. 0 otherwise.
int WAVparse(const uint8_t* image, uint32_t size, WaveInfo* out);

// Whether a format is one the mixer plays (the rules above); fills the mixer format.
bool WAVplayable(const WaveFormat& f, PLTaudioFormat* out);

// The format of a buffer the engine fills itself: plain PCM up to two channels, else
// extensible with the masks 0x33, 0x3F and 0xFF for 4, 6 and 8 channels (and the
// valid-bits field 1, as the original's decoder set it).
WaveFormat WAVmakeFormat(int32_t channels, int32_t bits, int32_t rate);
