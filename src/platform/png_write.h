// Writes a 32-bit B,G,R,x picture as an RGB PNG file (host path). 1 ok.
#pragma once
#include <cstdint>
int PNGwriteBGRX(const char* hostPath, const uint32_t* pixels, int width, int height, int pitchBytes);
