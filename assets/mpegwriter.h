// MPEG-1 movie fixtures written in code with FFmpeg's mpeg1video and mp2 encoders:
// frame i of the picture is one flat colour (MPGcolour), the sound a steady tone.
#pragma once
#include <cstdint>
#include <functional>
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

// One picture of a movie being written: its planes in YUV 4:2:0, rows of yPitch and
// cPitch bytes.
struct MpegPicture {
    int width, height;
    uint8_t *y, *u, *v;
    int yPitch, cPitch;
};
// A movie of any pictures and sound: picture(i, pic) fills frame i; sound(first, n, s),
// when given, writes n stereo frames (2n samples, 44.1 kHz) from sample frame `first`.
struct MpegMovie {
    int width = 64, height = 48;
    int frames = 25;
    int fps = 25;
    int gop = 5;
    int bitRate = 2000000;
    const char* container = "mpeg";
    std::function<void(int frame, const MpegPicture& pic)> picture;
    std::function<void(int64_t first, int n, int16_t* samples)> sound;
};
std::vector<uint8_t> MPGmovie(const MpegMovie& movie);
// Puts a w x h block of 0x00RRGGBB pixels (rows of `stride`) into the picture at (x0, y0);
// x0, y0, w and h even.
void MPGfillRGB(const MpegPicture& pic, int x0, int y0, int w, int h, const uint32_t* rgb, int stride);
