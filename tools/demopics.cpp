// Writes the demo game's pictures and sounds, loose, into <folder>/Graph and
// <folder>/Sound; the build packs them into the game's archives: demopics <folder>
#include "fbxenc.h"
#include "mpegwriter.h"
#include "picwriter.h"
#include "scenepics.h"
#include "sndwriter.h"
#include "soundscene.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

uint32_t argb(int a, int r, int g, int b) { return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b; }

// face01.FBX: a sheet of two 64x64 faces (eyes open, eyes shut) on the window colour.
std::vector<uint8_t> faceSheet() {
    std::vector<uint32_t> px(128 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            const int f = x / 64, dx = x % 64 - 32, dy = y - 34;
            uint32_t c = argb(0, 0x18, 0x20, 0x38);  // the message window panel behind it
            if (dx * dx + dy * dy < 27 * 27) c = argb(0, 250, 214, 180);
            if (y < 22 && dx * dx + (y - 26) * (y - 26) < 30 * 30) c = argb(0, 90, 50, 30);  // hair
            const int ex = dx < 0 ? dx + 10 : dx - 10, ey = y - 32;
            if (f == 0 && ex * ex + ey * ey < 16) c = argb(0, 30, 30, 60);
            if (f == 1 && ey == 0 && ex > -5 && ex < 5) c = argb(0, 30, 30, 60);
            if (y == 46 && dx > -8 && dx < 8) c = argb(0, 200, 60, 60);  // mouth
            px[(size_t)y * 128 + x] = c;
        }
    const std::vector<uint8_t> bmp = BMPimage(128, 64, 24, px);
    return FBXencode(bmp.data(), bmp.size(), {}, "BMP");
}

// cur.fbx: four 32x32 frames of the pointer, an arrow whose outline brightens.
std::vector<uint8_t> cursorSheet() {
    std::vector<uint32_t> px(128 * 32, argb(0, 0, 0, 0));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 128; x++) {
            const int f = x / 32, fx = x % 32;
            if (fx > y || y > 24 || fx + y > 36) continue;
            const bool edge = fx == 0 || fx == y || fx + y >= 35 || y == 24;
            const int v = 120 + f * 40;
            px[(size_t)y * 128 + x] = edge ? argb(255, v, v, 255) : argb(255, 20, 20, 40);
        }
    const std::vector<uint8_t> bmp = BMPimage(128, 32, 32, px);
    return FBXencode(bmp.data(), bmp.size(), {}, "BMP");
}

// A short tone gliding from hz0 to hz1 with a falling envelope.
std::vector<int16_t> chirp(double hz0, double hz1, int frames, int amplitude) {
    std::vector<int16_t> s((size_t)frames);
    double phase = 0;
    for (int i = 0; i < frames; i++) {
        const double t = (double)i / frames;
        phase += 2 * M_PI * (hz0 + (hz1 - hz0) * t) / 22050;
        s[(size_t)i] = (int16_t)std::lround(amplitude * (1 - t) * std::sin(phase));
    }
    return s;
}

// The speaker's voice line: a rising and falling hum in the rhythm of a short phrase.
std::vector<int16_t> voiceLine() {
    const int frames = 22050 * 3 / 2;
    std::vector<int16_t> s((size_t)frames);
    double phase = 0;
    for (int i = 0; i < frames; i++) {
        const double t = (double)i / 22050;
        const double hz = 220 + 60 * std::sin(2 * M_PI * 0.8 * t);
        phase += 2 * M_PI * hz / 22050;
        const double syllable = 0.5 - 0.5 * std::cos(2 * M_PI * 5 * t);
        s[(size_t)i] = (int16_t)std::lround(9000 * syllable * (std::sin(phase) + 0.3 * std::sin(2 * phase)) / 1.3);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demopics <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    SCENEwritePictures(dir);
    SNDSCENEwriteDemo(dir);
    PICputFile(dir, "Graph", "face01.FBX", faceSheet());
    PICputFile(dir, "Graph", "cur.fbx", cursorSheet());
    PICputFile(dir, "Sound", "SEcmove.WAV", WAVfile(1, 22050, 16, chirp(900, 1100, 1100, 8000)));
    PICputFile(dir, "Sound", "SEok.WAV", WAVfile(1, 22050, 16, chirp(700, 1400, 3300, 10000)));
    PICputFile(dir, "Sound", "SEcancel.WAV", WAVfile(1, 22050, 16, chirp(900, 400, 3300, 10000)));
    PICputFile(dir, "Sound", "01_00001.ogg", OGGfile(1, 22050, voiceLine()));
    // The ending's movie: two seconds of MPEG-1 at 320x240 with a tone.
    MpegFixture movie;
    movie.width = 320;
    movie.height = 240;
    movie.frames = 50;
    PICputFile(dir, "Movie", "scene.mpg", MPGfile(movie));
    for (const char* f : {"Graph/bg.bmp", "Graph/face01.FBX", "Graph/cur.fbx", "Sound/bgm.ogg", "Sound/01_00001.ogg", "Movie/scene.mpg"})
        if (!std::filesystem::exists(std::filesystem::path(dir) / f, ec)) {
            std::fprintf(stderr, "demopics: cannot write %s into %s\n", f, dir.c_str());
            return 1;
        }
    return 0;
}
