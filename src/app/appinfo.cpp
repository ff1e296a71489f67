#include "app/appinfo.h"
#include "base/appstate.h"
#include "app/window.h"
#include "base/checked.h"
#include "base/trace.h"
#include "vm/interp.h"
#include "script/vmstack.h"

namespace {

constexpr int32_t kTextKeys[] = {0x000, 0x100, 0x101, 0x200, 0x201, 0x300, 0x301, 0x400, 0x401, 0x500,
                                 0x501, 0x600, 0x601, 0x700, 0x1000, 0x1100, 0x1200, 0x1300, 0x1400};
constexpr int32_t kIntKeys[] = {0x102, 0x103, 0x202, 0x203, 0x302, 0x303, 0x402, 0x403};
constexpr int32_t kTexts = (int32_t)(sizeof kTextKeys / sizeof kTextKeys[0]);
constexpr int32_t kInts = (int32_t)(sizeof kIntKeys / sizeof kIntKeys[0]);

char g_texts[kTexts][kAppInfoText];
int32_t g_ints[kInts];

template <size_t N>
int32_t indexOf(const int32_t (&keys)[N], int32_t key) {
    for (size_t i = 0; i < N; i++)
        if (keys[i] == key) return (int32_t)i;
    return -1;
}

}  // namespace

char* APPinfoText(int32_t key) {
    const int32_t i = indexOf(kTextKeys, key);
    return i < 0 ? nullptr : g_texts[i];
}
int32_t* APPinfoInt(int32_t key) {
    const int32_t i = indexOf(kIntKeys, key);
    return i < 0 ? nullptr : &g_ints[i];
}

void APPinfoSetDefaults() {
    TRACE("APPinfoSetDefaults");
    for (auto& s : g_texts) s[0] = 0;
    for (int32_t& v : g_ints) v = 0;
    STRcopy(APPinfoText(0x000), kAppInfoText, kWindowTitle);
    STRcopy(APPinfoText(0x100), kAppInfoText, "%s Ver.%d.%02d");
    STRcopy(APPinfoText(0x101), kAppInfoText, kWindowTitle);
    *APPinfoInt(0x102) = 1;
    STRcopy(APPinfoText(0x500), kAppInfoText, "%s");
    STRcopy(APPinfoText(0x501), kAppInfoText, "Runtime engine");
    STRcopy(APPinfoText(0x600), kAppInfoText, "%s");
    STRcopy(APPinfoText(0x601), kAppInfoText, "Linux build");
}

void GetAppInfo(VmToken* t) {
    int32_t var = -1, slots = 0, key = -1;
    VMargInt(VMargInt(VMargInt(t, &var), &slots), &key);
    if (VMreplayGuard() || !VARvalid(var) || slots <= 0) return;
    if (const char* text = APPinfoText(key)) {
        // Cut by whole characters to slots x 4 bytes with the terminator, and to the
        // register area's end.
        const size_t room = sizeof GlobalVars - (size_t)var * 4;
        const uint64_t want = (uint64_t)(uint32_t)slots * 4;
        STRcopy(reinterpret_cast<char*>(GlobalVars) + (size_t)var * 4, want < room ? (size_t)want : room, text);
    } else if (const int32_t* v = APPinfoInt(key)) {
        GlobalVars[var] = *v;
    }
}

void SetAppInfo(VmToken* t) {
    int32_t key = -1, var = -1;
    VMargInt(VMargInt(t, &key), &var);
    if (VMreplayGuard() || !VARvalid(var)) return;
    if (char* text = APPinfoText(key)) VMregisterText(var, text, kAppInfoText);
    else if (int32_t* v = APPinfoInt(key)) *v = GlobalVars[var];
    if (key == 0) PLTwindowSetTitle(AppState.mainWindow, APPinfoText(0));
}
