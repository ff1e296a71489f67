/*
 * Turns a loose name and a category into the first candidate path that passes the existence test.
 * FILEresolve splits the name and builds candidates in a fixed order; a Search object tests each,
 * remembers the last one and fills out and flags on a hit. Names with a drive or a leading
 * separator are tested on disk only, without the category table. Others are tried as given, then
 * with each row's extension, then with each row's folder as well, and the round is repeated for
 * the alternate folder on request.
 */
#include "files/resolve.h"
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/path.h"
#include "platform/text.h"

#include <cstring>
#include <string>

// Row order is search order: for "Graph", a .BMP is found before a .PNG of the same name. The
// empty category in the last row ends the scan in FILEresolve, so it must stay last.
const FILECategoryRow FILEcategoryTable[] = {
    {"Script", "", nullptr},        {"Script", "Script\\", nullptr}, {"Script", "Script\\", ".GKS"},
    {"Script", "Script\\", ".GKH"}, {"Script", "Script\\", ".GKI"},  {"Script", "Script\\", ".FBX"},
    {"ScrBin", "ScrBin\\", ".GKX"}, {"ScrBin", "ScrBin\\", ".IPT"},  {"ScrBin", "ScrBin\\", ".FBX"},
    {"Graph", "", nullptr},         {"Graph", "Graph\\", nullptr},   {"Graph", "Graph\\", ".BMP"},
    {"Graph", "Graph\\", ".PNG"},   {"Graph", "Graph\\", ".DDS"},    {"Graph", "Graph\\", ".FBX"},
    {"Sound", "", nullptr},         {"Sound", "Sound\\", nullptr},   {"Sound", "Sound\\", ".WAV"},
    {"Sound", "Sound\\", ".OGG"},   {"BGM", "", nullptr},            {"BGM", "Sound\\", nullptr},
    {"BGM", "Sound\\", ".WAV"},     {"BGM", "Sound\\", ".OGG"},      {"SE", "", nullptr},
    {"SE", "Sound\\", nullptr},     {"SE", "Sound\\", ".WAV"},       {"SE", "Sound\\", ".OGG"},
    {"Voice", "", nullptr},         {"Voice", "Sound\\", nullptr},   {"Voice", "Sound\\", ".WAV"},
    {"Voice", "Sound\\", ".OGG"},   {"Movie", "", nullptr},          {"Movie", "Movie\\", nullptr},
    {"Movie", "Movie\\", ".MPG"},   {"Movie", "Movie\\", ".MPE"},    {"Movie", "Movie\\", ".MPA"},
    {"Movie", "Movie\\", ".MPEG"},  {"Movie", "Movie\\", ".AVI"},    {"Movie", "Movie\\", ".WMV"},
    {"Dat", "", nullptr},           {"Dat", "Dat\\", nullptr},       {"Dat", "Dat\\", ".DAT"},
    {"Dat", "Dat\\", ".TXT"},       {"Dat", "Dat\\", ".CPD"},        {"Dat", "Dat\\", ".FBX"},
    {"", "", nullptr},
};
static_assert(sizeof FILEcategoryTable / sizeof FILEcategoryTable[0] == 46);

namespace {

FILEresolveTest g_test;

int32_t realTest(const char* candidate, int32_t throughArchives) {
    return throughArchives ? FPKexists(candidate) : FILEexists(candidate);
}

// A name split as the system splits paths: drive, folder with its trailing separator,
// base name, extension with its dot. Double-byte characters stay whole.
struct Parts {
    std::string drive, folder, base, ext;
};

// "C:\dir\a.b.txt" becomes "C:", "\dir\", "a.b" and ".txt". Joining the four parts gives the name
// back unchanged.
Parts split(const char* name) {
    Parts p;
    const char* s = name;
    if (((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':') {
        p.drive.assign(s, 2);
        s += 2;
    }
    const char* lastSep = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = s; *q; q = SJISnext(q)) {
        if (*q == '\\' || *q == '/') lastSep = q;
        else if (*q == '.') lastDot = q;
    }
    const char* file = lastSep ? lastSep + 1 : s;
    p.folder.assign(s, (size_t)(file - s));
    // A dot before the last separator belongs to a folder: "a.b\c" has the base "c" and no
    // extension.
    if (lastDot && lastDot >= file) {
        p.base.assign(file, (size_t)(lastDot - file));
        p.ext = lastDot;
    } else {
        p.base = file;
    }
    return p;
}

struct Search {
    char* out;
    int32_t outLength;
    uint32_t* flags;
    uint32_t request;
    std::string lastP;

    void give(const std::string& s) { STRcopy(out, (size_t)outLength, s.c_str()); }

    // One candidate: true on a hit that counts, with out and flags filled.
    bool onDisk(const std::string& p, uint32_t bits) {
        // Noted before the test, so that miss() can report the last path tried.
        lastP = p;
        if (!(g_test ? g_test : realTest)(p.c_str(), 0)) return false;
        give(p);
        if (flags) *flags = bits;
        return true;
    }
    // r is the name put to the archive layer and returned on its hit; p is the disk path, tested
    // instead when archives are not requested and reported after a miss.
    bool relative(const std::string& r, const std::string& p, uint32_t bits) {
        lastP = p;
        if (!(request & RESOLVE_ARCHIVES)) return onDisk(p, bits);
        if (!(g_test ? g_test : realTest)(r.c_str(), 1)) return false;
        // A hit the archive layer made in the alternate folder counts only when asked for.
        if (FPKlastFolder >= 0 && !(request & RESOLVE_ALTFOLDER)) return false;
        give(r);
        // The FPKlast values describe the latest archive test, so they are read before another
        // candidate is tried. A scrambled archive entry found through a category row gives 0x10000
        // | 0x100 | 0x200 = 0x10300.
        if (flags) *flags = bits | (FPKlastFromArchive ? RESOLVE_ARCHIVES : 0) | (FPKlastScrambled ? RESOLVE_SCRAMBLED : 0);
        return true;
    }
    // Fills out on failure too, so callers must go by the return value and not by the text.
    int32_t miss() {
        give(lastP);
        if (flags) *flags = 0;
        return 0;
    }
};

bool categoryIs(const FILECategoryRow& row, const char* category) {
    return category && FILEcompareNames(row.category, category) == 0;
}

}  // namespace

void FILEsetResolveTest(FILEresolveTest test) { g_test = test; }

int32_t FILEresolve(char* out, int32_t outLength, uint32_t* flags, const char* name, const char* category,
                    uint32_t request) {
    if (!out || !name || outLength < 1) return 0;
    Search s{out, outLength, flags, request, {}};
    const Parts n = split(name);
    const std::string x = FILE_BASE_FOLDER;
    const std::string alt = FILEaltFolder;
    const bool useAlt = (request & RESOLVE_ALTFOLDER) && !alt.empty();

    if (!n.drive.empty()) {
        if (s.onDisk(n.drive + n.folder + n.base + n.ext, 0)) return 1;
        return s.miss();
    }
    if (!n.folder.empty() && (n.folder[0] == '\\' || n.folder[0] == '/')) {
        if (s.onDisk(n.folder + n.base + n.ext, 0)) return 1;
        // Only the file name is carried over to the alternate folder; the absolute folder is
        // dropped.
        if (useAlt && s.onDisk(alt + "\\" + n.base + n.ext, RESOLVE_ALTFOLDER)) return 1;
        return s.miss();
    }

    // first and end bracket the category's rows. With a null or unknown category first stays null,
    // both row loops are skipped and only the name as given is tried.
    const FILECategoryRow* first = nullptr;
    const FILECategoryRow* end = nullptr;
    for (const FILECategoryRow* row = FILEcategoryTable; row->category[0]; row++) {
        if (!categoryIs(*row, category)) continue;
        if (!first) first = row;
        end = row + 1;
    }
    // A row's extension replaces the name's own: "a.png" under the .BMP row is tried as "a.BMP".
    auto extOf = [&](const FILECategoryRow* row) { return std::string(row->ext ? row->ext : n.ext); };

    // Steps 1 to 3 in the base folder, then (when asked) 4 to 6 in the alternate folder.
    for (int part = 0; part < (useAlt ? 2 : 1); part++) {
        const uint32_t extra = part ? RESOLVE_ALTFOLDER : 0;
        const std::string own = n.folder + n.base + n.ext;
        // In the alternate round the disk path here and in the next loop drops the name's folder,
        // while the last loop keeps it: "sub\a.png" is sought as alt\a.png, later as
        // alt\Graph\sub\a.png.
        if (s.relative(own, part ? alt + "\\" + n.base + n.ext : x + own, extra)) return 1;
        for (const FILECategoryRow* row = first; row && row < end; row++) {
            if (!categoryIs(*row, category)) continue;
            const std::string r = n.folder + n.base + extOf(row);
            if (s.relative(r, part ? alt + "\\" + n.base + extOf(row) : x + r, extra | RESOLVE_CATEGORY)) return 1;
        }
        for (const FILECategoryRow* row = first; row && row < end; row++) {
            if (!categoryIs(*row, category)) continue;
            const std::string r = row->folder + n.folder + n.base + extOf(row);
            if (s.relative(r, (part ? alt + "\\" : x) + r, extra | RESOLVE_CATEGORY)) return 1;
        }
    }
    // For "Title" in "Graph" without the alternate folder, the path reported is
    // ".\Graph\Title.FBX", from the category's last row.
    return s.miss();
}
