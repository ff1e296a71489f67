// Sound fixtures written in code: WAV files (well-formed or bent to show a fault) and
// Ogg Vorbis files through libvorbisenc, as byte images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using SndBytes = std::vector<uint8_t>;

// One RIFF chunk: id, u32 size (given, or the body's), body.
SndBytes WAVchunk(const char* id, const SndBytes& body, int64_t sizeField = -1);
// "RIFF", size, "WAVE", then the chunks as given.
SndBytes WAVriff(const std::vector<SndBytes>& chunks);
// A fmt chunk body: tag, channels, rate, bits; block align and bytes per second follow
// from them unless given. extension: the bytes after the 16 of a PCM format (cbSize first).
SndBytes WAVfmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1,
                    const SndBytes& extension = {});
// The extension of a WAVE_FORMAT_EXTENSIBLE fmt (cbSize 22, valid bits, mask, sub-format).
SndBytes WAVextensible(uint16_t validBits, uint32_t mask, bool pcm);
// PCM data bytes: 16-bit samples as they are, 8-bit ones as (s >> 8) + 128.
SndBytes WAVpcm(const std::vector<int16_t>& samples, int bits);
// A plain PCM WAV of interleaved samples.
SndBytes WAVfile(int channels, int rate, int bits, const std::vector<int16_t>& samples);

// An Ogg Vorbis file of interleaved 16-bit samples (libvorbisenc, VBR quality q).
SndBytes OGGfile(int channels, int rate, const std::vector<int16_t>& samples, float quality = 0.4f);
// What vorbisfile decodes from an Ogg image: interleaved 16-bit samples, and the rate
// and channel count; false when it does not open.
bool OGGdecodeAll(const SndBytes& image, std::vector<int16_t>* samples, int* channels = nullptr,
                  int* rate = nullptr);

// A test signal that changes every frame: a sum of two sines, per channel a little
// different, amplitude about 12000.
std::vector<int16_t> SNDtone(int channels, int frames, int rate);
