// MPEG-1 movie fixtures written in code with FFmpeg's mpeg1video and mp2 encoders:
// frame i of the picture is one flat colour (MPGcolour), the sound a steady tone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MpegFixture {
    int width = 64, height = 48;
    int frames = 25;
    int fps = 25;
    bool sound = true;
    const char* container = "mpeg";  // "mpeg" (a system stream), "avi" ...
};
// The file's bytes; empty when FFmpeg could not write it.
std::vector<uint8_t> MPGfile(const MpegFixture& fixture);
// The colour of frame i (0x00RRGGBB): red rises, blue falls, green marks odd frames.
uint32_t MPGcolour(int frame, int frames);
