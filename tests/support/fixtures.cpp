#include "fixtures.h"
#include "harness.h"
#include "files/mask.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

void FIXwrite(const std::string& dir, const std::string& relative, const Bytes& data) {
    const std::filesystem::path p = std::filesystem::path(dir) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write((const char*)data.data(), (std::streamsize)data.size());
}

Bytes FIXread(const std::string& hostPath) {
    std::ifstream f(hostPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

Bytes FIXarchive(const std::string& prefix, const std::vector<FpkWriteEntry>& entries) {
    Bytes out;
    std::string why;
    if (!FPKbuild(prefix, entries, &out, &why)) {
        std::fprintf(stderr, "fixture archive refused: %s\n", why.c_str());
        std::abort();
    }
    return out;
}

std::string FIXgameFolder() {
    std::string dir = HARNtempDir();
    PLTsetGameFolder(dir.c_str());
    return dir;
}

void FIXgameKeyWords() {
    MASKreset();
    MASKsetMode1(0);
    MASKsetWord1(MASKsettings().word1);
}
