// fpkpack: builds an FPK archive from host files.
//   fpkpack [-p PREFIX] OUT.fpk [-s|-n] [NAME=]FILE ...
// Entries are named by the file's base name (or NAME), converted to code page 932, at
// most 12 bytes. -s scrambles the entries that follow with the built-in key word (or the
// KESTREL_MASK_* settings), -n stores them plain again. An entry named *.fpk that holds
// an archive is mounted as a nested archive.
#include "files/fpkwrite.h"
#include "files/mask.h"
#include "platform/text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: fpkpack [-p PREFIX] OUT.fpk [-s|-n] [NAME=]FILE ...\n");
    return 2;
}

bool readFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::string prefix, outPath;
    std::vector<FpkWriteEntry> entries;
    bool scramble = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "-p" && i + 1 < argc && outPath.empty()) {
            prefix = SJISfromUtf8(argv[++i]);
            for (char& c : prefix)
                if (c == '/') c = '\\';
        } else if (a == "-s") {
            scramble = true;
        } else if (a == "-n") {
            scramble = false;
        } else if (a == "-h" || a == "--help") {
            return usage();
        } else if (outPath.empty()) {
            outPath = a;
        } else {
            const size_t eq = a.find('=');
            const std::string file = eq == std::string::npos ? a : a.substr(eq + 1);
            const std::string name = eq == std::string::npos ? a.substr(a.find_last_of('/') + 1) : a.substr(0, eq);
            FpkWriteEntry e;
            e.name = SJISfromUtf8(name.c_str());
            e.scramble = scramble;
            if (!readFile(file, &e.data)) {
                std::fprintf(stderr, "fpkpack: cannot read %s\n", file.c_str());
                return 1;
            }
            entries.push_back(std::move(e));
        }
    }
    if (outPath.empty()) return usage();

    MASKsetMode1(0);
    MASKsetWord1(MASKsettings().word1);
    MASKsetMode2(2);
    MASKsetWord2(0);
    std::vector<uint8_t> image;
    std::string why;
    if (!FPKbuild(prefix, entries, &image, &why)) {
        std::fprintf(stderr, "fpkpack: %s\n", why.c_str());
        return 1;
    }
    const std::string tmp = outPath + ".tmp";
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write((const char*)image.data(), (std::streamsize)image.size());
    f.close();
    if (!f || std::rename(tmp.c_str(), outPath.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "fpkpack: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
