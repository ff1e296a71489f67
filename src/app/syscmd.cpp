/*
 * Implements the script commands that end the game, show a message box, trigger a system menu item
 * and read or change the configuration. A handler walks its token list with VMargInt, each call
 * giving the token for the next argument, and then acts on the values read. CfgCtrl stores script
 * data in ConfigSet and passes engine settings to engineSettings, which writes state shared with
 * other modules, such as GlobalVars and FrameClock. SYSresetCommands returns the tables to empty.
 */
#include "app/syscmd.h"
#include "base/appstate.h"
#include "base/frameclock.h"
#include "app/inputcmd.h"
#include "app/modeswitch.h"
#include "app/window.h"
#include "base/checked.h"
#include "platform/text.h"
#include "save/ring.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"
#include "text/font.h"
#include "text/msgwin.h"
#include "text/msgcmd.h"

#include <cstring>
#include <string>

ConfigSetRec ConfigSet[kConfigSets];

// Above level 0 an entry is about 1000 * log2(level / 100), so halving the level takes off 1000:
// 100 gives 0, 50 gives -1000 and 25 gives -2000. Level 0 has the fixed floor -10000.
const int32_t kVolumeLevels[101] = {
    -10000, -6644, -5644, -5059, -4644, -4322, -4059, -3837, -3644, -3474,
    -3322, -3184, -3059, -2943, -2837, -2737, -2644, -2556, -2474, -2396,
    -2322, -2252, -2184, -2120, -2059, -2000, -1943, -1889, -1837, -1786,
    -1737, -1690, -1644, -1599, -1556, -1515, -1474, -1434, -1396, -1358,
    -1322, -1286, -1252, -1218, -1184, -1152, -1120, -1089, -1059, -1029,
    -1000, -971, -943, -916, -889, -862, -837, -811, -786, -761,
    -737, -713, -690, -667, -644, -621, -599, -578, -556, -535,
    -515, -494, -474, -454, -434, -415, -396, -377, -358, -340,
    -322, -304, -286, -269, -252, -234, -218, -201, -184, -168,
    -152, -136, -120, -105, -89, -74, -59, -44, -29, -14,
    0,
};

namespace {

constexpr uint32_t kMsgCommand = 0x0111;  // a menu item's command message
constexpr int32_t kBoxTextSize = 1024;

// The system menu's items by position (0: a separator).
constexpr uint32_t kSystemMenu[] = {0xF120, 0xF010, 0xF000, 0xF020, 0xF030, 0, 0xF060};

// Converted on the first call and kept in a static, so the c_str() given to the message box stays
// valid while the box is open.
const std::string& quitQuestion() {
    static const std::string s = SJISfromUtf8("ゲームを終了します\nよろしいですか？");
    return s;
}

// t is a reference: the caller's token ends up past the values read.
void readInts(VmToken*& t, int32_t* out, int32_t count) {
    for (int32_t i = 0; i < count; i++) t = VMargInt(t, &out[i]);
}

void setMaster(int32_t sub, int32_t level) {
    // Levels index the 101-entry table: others change nothing.
    if (level < 0 || level > 100) return;
    // Subcommands 32, 33 and 34 store into GlobalVars[1], [2] and [3].
    GlobalVars[sub - 31] = level;
    // Shifts the range -10000 to 0 onto 0 to 100: level 50 gives (-1000 + 10000) / 100 = 90.
    const int32_t v = (kVolumeLevels[level] + 10000) / 100;
    if (sub == 32) SNDsetBgmMaster(v, v);
    else if (sub == 33) SNDsetSeMaster(v, v);
    else SNDsetVoiceMaster(v, v);
}

// Packs one family number per role into the low three bytes and the low byte of TextSize into the
// top one. With no fallback and TextSize 24 the result is 0x18020100; if role 0 reports -1, its
// family becomes 1 and the result 0x18020101.
int32_t fontReport() {
    static const int32_t kFallback[3][2] = {{1, 2}, {2, 0}, {1, 0}};
    uint32_t r = 0;
    for (int32_t role = 0; role < 3; role++) {
        const int32_t res = FNTroleResult[role];
        int32_t family = role;
        if (res == -1) family = kFallback[role][0];
        else if (res == -2) family = kFallback[role][1];
        r |= (uint32_t)family << (8 * role);
    }
    return (int32_t)(r | ((uint32_t)(TextSize & 0xFF) << 24));
}

void engineSettings(VmToken* t) {
    int32_t sub = -1, v = 0;
    t = VMargInt(t, &sub);
    if (sub == 18) {
        int32_t vals[8] = {0};
        for (int32_t i = 0; i < 8; i++) {
            if (i > 0) vals[i] = vals[i - 1];  // a missing value repeats the one before it
            t = VMargInt(t, &vals[i]);
        }
        for (int32_t i = 0; i < 8; i++) GlobalVars[15 + i] = vals[i];
        // The call passes 15 to 22, the numbers of the variables just filled, not the values
        // themselves.
        MSWoptions(1, 15, 16, 17, 18, 19, 20, 21, 22);
        return;
    }
    VMargInt(t, &v);
    switch (sub) {
    case 0:
        if (v == 0 && AppState.fullscreen == 1) WINtoWindowed();
        else if (v == 1 && AppState.fullscreen == 0) WINtoFullscreen();
        break;
    // Sets the cap that FCLKticksFor puts on catch-up: 0, -1 and 255 allow 1 tick a frame, 1
    // allows 4, 3 allows 16, and other values, such as 2, allow 8.
    case 1: FrameClock.maxTicks = (v == 0 || v == -1 || v == 255) ? 1 : v == 1 ? 4 : v == 3 ? 16 : 8; break;
    case 2: {
        GlobalVars[4] = v;
        // Loads the current cursor again by name once GlobalVars[4] has changed. The local copy
        // keeps the argument apart from CursorModel's own buffer.
        char name[sizeof CursorModel.cursorName];
        STRcopy(name, sizeof name, CursorModel.cursorName);
        INPloadCursor(name);
        break;
    }
    case 16: TextSizeSetting = v; break;
    // Stored inverted: a script value of 0 turns the "off" setting on.
    case 17: SmoothOffSetting = v == 0 ? 1 : 0; break;
    case 32:
    case 33:
    case 34: setMaster(sub, v); break;
    case 48:
        GlobalVars[23] = v;
        CfgOptionBits = v;
        break;
    default: break;
    }
}

}  // namespace

void SYSresetCommands() {
    for (ConfigSetRec& c : ConfigSet) c = ConfigSetRec{};
    CfgOptionBits = 0;
}

int32_t SYSdecodeBoxText(const char* in, char* out, int32_t cap) {
    if (!out || cap <= 0) return 0;
    int32_t n = 0;
    // Takes a character whole or not at all and keeps one byte for the terminator: with cap 8, at
    // most 7 bytes are written. A refusal ends the decoding, so the text is cut there.
    auto put = [&](const char* p, int32_t len) {
        if (n + len >= cap) return false;
        std::memcpy(out + n, p, (size_t)len);
        n += len;
        return true;
    };
    // By whole characters from the start: a trail byte is never read as a backslash.
    for (const char* p = in ? in : ""; *p;) {
        const char* q = SJISnext(p);
        if (*p == '\\' && q - p == 1) {
            if (!*q) break;  // a trailing backslash shows nothing
            const char* r = SJISnext(q);
            if (SJISisLead((uint8_t)*q) && r - q == 1) break;  // a lead byte without its trail byte
            bool ok;
            // The typed text C:\new therefore shows as "C:", a line feed and "ew"; a path needs
            // its backslashes doubled.
            if (*q == 'n' || *q == 'N') ok = put("\n", 1);
            else ok = put(q, (int32_t)(r - q));
            if (!ok) break;
            p = r;
            continue;
        }
        if (SJISisLead((uint8_t)*p) && q - p == 1) break;  // a lead byte without its trail byte
        if (!put(p, (int32_t)(q - p))) break;
        p = q;
    }
    out[n] = 0;
    return n;
}

// Reads the type word byte by byte: icon, buttons, default button; the top byte is ignored.
// 0x00010302 gives the information icon, Yes and No, with the second button as default. Unlisted
// values fall back to no icon, a single OK and the first button.
uint32_t SYSboxType(int32_t type) {
    const uint32_t w = (uint32_t)type;
    uint32_t r = 0;
    switch (w & 0xFF) {
    case 1:
    case 2: r |= PLTMB_ICONINFORMATION; break;
    case 3: r |= PLTMB_ICONEXCLAMATION; break;
    default: break;
    }
    switch ((w >> 8) & 0xFF) {
    case 2: r |= PLTMB_OKCANCEL; break;
    case 3: r |= PLTMB_YESNO; break;
    case 4: r |= PLTMB_YESNOCANCEL; break;
    default: r |= PLTMB_OK; break;
    }
    switch ((w >> 16) & 0xFF) {
    case 1: r |= PLTMB_DEFBUTTON2; break;
    case 2: r |= PLTMB_DEFBUTTON3; break;
    default: break;
    }
    return r;
}

void GameEnd(VmToken* t) {
    int32_t confirm = 0;
    VMargInt(t, &confirm);
    // A nonzero GlobalVars[10] means that quitting was already requested, so nothing is asked.
    if (GlobalVars[10] == 0 && confirm != 0) {
        const int answer = WINmessageBox(AppState.mainWindow, quitQuestion().c_str(), kWindowTitle,
                                         PLTMB_OKCANCEL | PLTMB_ICONEXCLAMATION);
        // Without this the time the box stood open would count as elapsed time for the next frame.
        FCLKafterModal();
        if (answer != PLTID_OK) return;  // the script goes on with its next command
    }
    if (GlobalVars[10] == 0) GlobalVars[10] = 1;
    // When the command is run again GlobalVars[10] is already nonzero, so the question does not
    // come up a second time.
    VmStatus |= VS_REPEAT | VS_YIELD;
}

void MsgBox(VmToken* t) {
    int32_t type = 0, textRegister = -1, resultVar = -1;
    VMargInt(VMargInt(VMargInt(t, &type), &textRegister), &resultVar);
    char raw[kBoxTextSize] = "";
    // An invalid register leaves raw empty, and the box is shown without text.
    if (VARvalid(textRegister)) VMregisterText(textRegister, raw, sizeof raw);
    char text[kBoxTextSize];
    SYSdecodeBoxText(raw, text, sizeof text);
    const int answer = WINmessageBox(AppState.mainWindow, text, kWindowTitle, SYSboxType(type));
    int32_t result = 0;
    // The script gets the answer in the top byte: 1 for OK, 2 for Cancel, 3 for Yes, 4 for No.
    // Other answers give 0.
    switch (answer) {
    case PLTID_OK: result = 0x1000000; break;
    case PLTID_CANCEL: result = 0x2000000; break;
    case PLTID_YES: result = 0x3000000; break;
    case PLTID_NO: result = 0x4000000; break;
    default: break;
    }
    VARset(resultVar, result);
    FCLKafterModal();
}

void WinMenu(VmToken* t) {
    int32_t a = 0, i1 = 0, i2 = 0, i3 = 0, flag = 0, ignored[4] = {0, 0, 0, 0};
    t = VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(t, &a), &i1), &i2), &i3), &flag);
    readInts(t, ignored, 4);
    // The arguments are read first; during a replay, or with a first argument of 0 or more,
    // nothing is posted.
    if (VMreplayGuard() || a >= 0) return;
    // The system menu has no submenus: a deeper position reaches nothing.
    if (i2 >= 0 || i3 >= 0) return;
    if (flag != 0) return;
    const int32_t count = (int32_t)(sizeof kSystemMenu / sizeof kSystemMenu[0]);
    // Position 6 posts 0xF060; a position outside the table posts 0xFFFFFFFF.
    const uint32_t id = i1 >= 0 && i1 < count ? kSystemMenu[i1] : 0xFFFFFFFFu;
    PLTpostMessage(AppState.mainWindow, kMsgCommand, id, 0);
}

void CfgCtrl(VmToken* t) {
    int32_t op = -1;
    t = VMargInt(t, &op);
    if (op == 1 || op == 3) {
        int32_t set = -1, vals[16] = {0};
        t = VMargInt(t, &set);
        readInts(t, vals, 16);
        if (VMreplayGuard() || set < 0 || set >= kConfigSets) return;
        // The whole row of 16 is replaced, so values the script left out overwrite the old ones
        // too.
        std::memcpy(op == 1 ? ConfigSet[set].valueA : ConfigSet[set].valueB, vals, sizeof vals);
        return;
    }
    if (op == 2) {
        int32_t set = -1;
        t = VMargInt(t, &set);
        // Static to keep these 4096 bytes off the stack. Each slot is emptied before its read, so
        // text from an earlier call cannot stay behind.
        static char texts[16][256];
        for (auto& s : texts) {
            s[0] = 0;
            t = VMargStr(t, s);
        }
        if (VMreplayGuard() || set < 0 || set >= kConfigSets) return;
        std::memcpy(ConfigSet[set].text, texts, sizeof texts);
        return;
    }
    if (op == 17 || op == 18 || op == 19) {
        int32_t var = -1, set = -1, i = -1;
        VMargInt(VMargInt(VMargInt(t, &var), &set), &i);
        if (VMreplayGuard() || !VARvalid(var) || set < 0 || set >= kConfigSets || i < 0 || i >= 16) return;
        const ConfigSetRec& c = ConfigSet[set];
        if (op == 17) GlobalVars[var] = c.valueA[i];
        else if (op == 19) GlobalVars[var] = c.valueB[i];
        else REGwriteText(var, c.text[i]);
        return;
    }
    if (op == 0xFE00) {
        int32_t var = -1, n = 0;
        VMargInt(VMargInt(t, &var), &n);
        // The count must be exactly 16, otherwise the variable keeps its value.
        if (VMreplayGuard() || !VARvalid(var) || n != 16) return;
        GlobalVars[var] = fontReport();
        return;
    }
    if (op == 0xFF00) {
        if (VMreplayGuard()) return;
        engineSettings(t);
    }
}
