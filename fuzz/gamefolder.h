// A game folder of the fuzz target's own, made once under the temporary folder and set
// before the first input (common/gamefolder.cpp): everything the engine writes goes
// there, and a target lays the input in it as a file so that it is read the way the
// engine reads files: looked up without regard to case, opened and read whole through the
// file layer. It goes when the process ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include "platform/platform.h"

inline const std::string& FZgameFolder() {
    static std::string dir;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kestrel-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        PLTsetGameFolder(dir.c_str());
        std::atexit([] { std::filesystem::remove_all(FZgameFolder()); });
    }
    return dir;
}

// Writes the bytes as the file relative (slashes; its folder is made) of that folder.
inline void FZputFile(const char* folder, const char* name, const uint8_t* data, size_t size) {
    std::string path = FZgameFolder();
    if (folder && *folder) {
        path += std::string("/") + folder;
        mkdir(path.c_str(), 0700);
    }
    path += std::string("/") + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}
