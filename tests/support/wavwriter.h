// A WAV file in code: 16-bit PCM, interleaved samples.
#pragma once
#include <cstdint>
#include <vector>
#include "fixtures.h"

Bytes FIXwav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples);
