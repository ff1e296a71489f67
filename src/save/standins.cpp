#include "save/standins.h"
#include "base/trace.h"
#include "files/path.h"
#include "script/interp.h"
#include <cstring>

namespace {
uint8_t g_flags[3200 / 8];
int32_t g_values[400];
void written() {
    if (SAVglobalWriteEnabled) SAVglobalWrites++;
}
}  // namespace

int32_t SAVglobalWriteEnabled;
int32_t SAVglobalWrites;
int32_t SkipPageEndFlag;
int32_t SAVstandinThumbResult;
uint8_t SAVstateThumbnail[112 * 84 * 3];
int32_t ReplayContext = -1;
int32_t CurPageNumber = -1;
uint32_t CurPageAttr;
uint32_t PlateState;
int32_t ReplayWindowId;
int32_t ReplayPageKind;
PageVoiceRec PageVoice = {-1, -1, -1, -1};
int32_t PageVoiceSet;
int32_t MsgModeWord;

int32_t SAVtestGlobalFlag(int32_t n) {
    if (n < 0 || n >= 3200) return 0;
    return (g_flags[n >> 3] >> (n & 7)) & 1;
}
void SAVsetGlobalFlag(int32_t n) {
    if (n < 0 || n >= 3200 || SAVtestGlobalFlag(n)) return;
    g_flags[n >> 3] |= (uint8_t)(1u << (n & 7));
    written();
}
void SAVclearGlobalFlag(int32_t n) {
    if (n < 0 || n >= 3200 || !SAVtestGlobalFlag(n)) return;
    g_flags[n >> 3] &= (uint8_t)~(1u << (n & 7));
    written();
}
int32_t SAVgetGlobalValue(int32_t n) { return n >= 0 && n < 400 ? g_values[n] : 0; }
void SAVsetGlobalValue(int32_t n, int32_t v) {
    if (n < 0 || n >= 400 || g_values[n] == v) return;
    g_values[n] = v;
    written();
}

int32_t SAVreadGlobal() { TRACE("SAVreadGlobal"); return 0; }
// Restores nothing yet; clears the request as the real load does.
int32_t SAVperformLoad() {
    TRACE("SAVperformLoad");
    VmRequests &= ~(1u << 24);
    return 0;
}
int32_t SAVcaptureThumbnail() { TRACE("SAVcaptureThumbnail"); return SAVstandinThumbResult; }
void SAVpushMemorySave() { TRACE("SAVpushMemorySave"); }
const char* PAGEstandinNames[8];
int32_t PageReadState;
int32_t PAGEfileIdByPath(const char* path) {
    if (!path) return 0;
    // Folded as file names are: a trail byte is never taken for a letter.
    char want[520], have[520];
    size_t n = FILEfoldName(want, sizeof want, path);
    if (path[n] != 0) return 0;  // longer than any registered name
    const char* ext = FILEext(path);
    if (*ext) n -= std::strlen(ext) + 1;  // compared without the extension and its dot
    else if (n > 0 && path[n - 1] == '.') n--;
    for (int32_t i = 0; i < 8; i++) {
        if (!PAGEstandinNames[i]) continue;
        const size_t len = FILEfoldName(have, sizeof have, PAGEstandinNames[i]);
        if (len >= n && std::strncmp(have, want, n) == 0 && (have[n] == 0 || have[n] == '.')) return i + 1;
    }
    return 0;
}

void SAVresetStandins() {
    std::memset(g_flags, 0, sizeof g_flags);
    std::memset(g_values, 0, sizeof g_values);
    SAVglobalWriteEnabled = 0;
    SAVglobalWrites = 0;
    SkipPageEndFlag = 0;
    SAVstandinThumbResult = 0;
    std::memset(SAVstateThumbnail, 0, sizeof SAVstateThumbnail);
    for (const char*& n : PAGEstandinNames) n = nullptr;
    ReplayContext = -1;
    PageReadState = 0;
    CurPageNumber = -1;
    CurPageAttr = 0;
    PlateState = 0;
    ReplayWindowId = ReplayPageKind = 0;
    PageVoice = PageVoiceRec{-1, -1, -1, -1};
    PageVoiceSet = 0;
    MsgModeWord = 0;
}
