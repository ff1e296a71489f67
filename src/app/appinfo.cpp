/*
 * Fills the application-info table with its start values and lets two script commands copy entries
 * between it and the global registers. A key is tried as a text first and then as a number; one
 * that is neither changes nothing.
 */
#include "app/appinfo.h"
#include "base/appstate.h"
#include "app/window.h"
#include "base/checked.h"
#include "base/trace.h"
#include "vm/interp.h"
#include "script/vmstack.h"

void APPinfoSetDefaults() {
    TRACE("APPinfoSetDefaults");
    // Clearing comes first, as it would wipe the values set below.
    APPinfoClear();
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
        // Widened before multiplying: 0x40000000 slots give 0x100000000 bytes, where 32 bits would
        // wrap to 0.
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
    // Text 0 is also the window's title, so a change is passed on to the open window at once.
    if (key == 0) PLTwindowSetTitle(AppState.mainWindow, APPinfoText(0));
}
