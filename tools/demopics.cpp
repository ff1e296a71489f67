// Writes the demo game's pictures and sounds into <game folder>/Graph and
// <game folder>/Sound: demopics <game folder>
#include "scenepics.h"
#include "soundscene.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demopics <game folder>\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    SCENEwritePictures(argv[1]);
    SNDSCENEwriteDemo(argv[1]);
    if (!std::filesystem::exists(std::filesystem::path(argv[1]) / "Graph" / "bg.bmp", ec)) {
        std::fprintf(stderr, "demopics: cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    if (!std::filesystem::exists(std::filesystem::path(argv[1]) / "Sound" / "bgm.ogg", ec)) {
        std::fprintf(stderr, "demopics: cannot write the sounds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
