// Writes 16-bit PCM as a WAV file, through a temporary name renamed at the end, so a
// failed write never leaves half a file under the name.
#pragma once
#include <cstddef>
#include <cstdint>

int WAVwrite16(const char* hostPath, const int16_t* samples, size_t frames, int channels, int rate);
