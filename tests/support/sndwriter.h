// Sounds written in code: WAV files of 16-bit PCM and Ogg Vorbis files, from
// interleaved samples; and the test tones the sound fixtures and the demo use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "fixtures.h"

Bytes FIXwav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples);
// Quality -0.1 ... 1.0 (vorbisenc's VBR scale). Empty when the encoder refuses.
Bytes FIXogg(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples, float quality = 0.6f);
// frames of a sine of hz at amplitude (full scale 32767), in each of channels.
std::vector<int16_t> FIXsine(uint32_t rate, uint16_t channels, double hz, uint32_t frames, int16_t amplitude);

// The demo's sounds: Sound\bgm.ogg (a short tune that loops) and Sound\SEpop.WAV.
void SNDFIXwriteDemoSounds(const std::string& gameDir);
