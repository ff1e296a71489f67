#include "save/savename.h"
#include "files/fileapi.h"
#include "files/path.h"
#include "platform/hostfs.h"
#include "platform/text.h"
#include "script/debug.h"
#include "vm/interp.h"
#include "script/vmstack.h"

#include <cstdio>
#include <cstring>

SaveNameSet SaveNames[kSaveNameSets];

namespace {
const SaveNameSet kDefaults[kSaveNameSets] = {
    {"", "Zam_gbl", "dat", {'Z', 'A', 'M', '1', 'G', '1', '0', '0'}},
    {"Save", "Zam_s", "dat", {'Z', 'A', 'M', '1', 'S', '1', '0', '0'}},
    {"", "", "", {0, 0, 0, 0, 0, 0, 0, 0}},
};

// Whether the text's last character is a backslash; a trail byte 0x5C is not one.
bool endsInBackslash(const char* s) {
    const char* last = nullptr;
    for (const char* p = s; *p; p = SJISnext(p)) last = p;
    return last && *last == '\\' && SJISnext(last) == last + 1;
}

// A folder the engine may write into: relative, without a drive letter and without a
// ".." component, so that saves stay inside the game folder.
bool folderInsideGame(const char* folder) {
    if (folder[0] == '\\' || folder[0] == '/') return false;
    const char* start = folder;
    for (const char* p = folder;; p = SJISnext(p)) {
        const bool sep = *p == 0 || ((*p == '\\' || *p == '/') && SJISnext(p) == p + 1);
        if (*p == ':' ) return false;
        if (sep) {
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return false;
            if (!*p) break;
            start = p + 1;
        }
    }
    return true;
}

int32_t setOf(int32_t slot) {
    if (slot == -1) return 0;
    return slot < 0x10000 ? 1 : 2;
}

// The path of a set for slot into out; false when it would not fit kSavePathMax bytes.
bool buildPath(char* out, const SaveNameSet& s, int32_t set, int32_t slot) {
    char digits[3] = "";
    if (set != 0) std::snprintf(digits, sizeof digits, "%02X", (unsigned)slot & 0xFFu);
    const char* sep = s.folder[0] && !endsInBackslash(s.folder) ? "\\" : "";
    // Mended: no dot after the name when the extension is empty.
    const char* dot = s.ext[0] ? "." : "";
    const int n = std::snprintf(out, kSavePathMax, "%s%s%s%s%s%s", s.folder, sep, s.name, digits, dot, s.ext);
    return n >= 0 && n < kSavePathMax;
}
}  // namespace

int32_t SAVmakeName(char* outPath, uint8_t* outMagic, int32_t slot, int32_t createFolders) {
    const int32_t set = setOf(slot);
    const SaveNameSet& s = SaveNames[set];
    if (outMagic) std::memcpy(outMagic, s.magic, 8);
    if (!outPath) return 1;
    // A bound added: a path that does not fit is left empty, which names no file.
    if (!buildPath(outPath, s, set, slot)) outPath[0] = 0;
    if (createFolders && outPath[0]) FILEmakeDirs(outPath);
    return 1;
}

bool SAVsaved(int32_t written, const char* path) {
    if (!written) DBGprint("Save Write Error:[%s] %s\n", path, FILEsaveReason());
    return written != 0;
}

void SAVresetNames() { std::memcpy(SaveNames, kDefaults, sizeof SaveNames); }

void IFNameSet(VmToken* t) {
    int32_t kind = -1;
    VMargInt(t, &kind);
    // Each text read whole so that an overlong one is seen and refused, not cut.
    char folder[512] = "", name[512] = "", ext[512] = "", magic[512] = "";
    VMargStr(t, folder);
    VMargStr(t, name);
    VMargStr(t, ext);
    VMargStr(t, magic);
    if (VMreplayGuard() || kind < 0 || kind >= kSaveNameSets) return;
    SaveNameSet s{};
    // Mended: texts longer than their fields, a folder outside the game folder and a
    // set whose longest file name would not fit a path leave the set as it was.
    if (std::strlen(folder) >= sizeof s.folder || std::strlen(name) >= sizeof s.name ||
        std::strlen(ext) >= sizeof s.ext || !folderInsideGame(folder))
        return;
    std::strcpy(s.folder, folder);
    std::strcpy(s.name, name);
    std::strcpy(s.ext, ext);
    std::memcpy(s.magic, magic, strnlen(magic, 8));  // zero-padded when shorter
    char probe[kSavePathMax];
    if (!buildPath(probe, s, kind, 0xFF)) return;
    SaveNames[kind] = s;
    SAVremoveLeftovers();  // a folder named now is one the saves write to from now on
}

void SAVremoveLeftovers() {
    // The global save's and the slot saves' folders; the memory-ring set is never written.
    for (int32_t set : {0, 1}) PLTfsRemoveLeftovers(SaveNames[set].folder);
}
