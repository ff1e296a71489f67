/*
 * Keeps the table of message windows and works out which one a command acts on. A record holds
 * default values beside current ones; TSet fills in both, turning font indexes and unset sizes
 * into concrete numbers. MSWselect must run before code that uses CurMsgWin, which MSWreset leaves
 * null.
 */
#include "text/msgwin.h"

#include <cstring>

#include "graphics/fill.h"
#include "graphics/cell.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "text/font.h"

MsgWin MsgWinTable[kMsgWinCount];
MsgWin* CurMsgWin;
int32_t CurMsgWinId;
int32_t MsgModeWord;
int32_t TextSize;
int32_t TextSizeSetting;

// A bad window or k gives a shared dummy that is zeroed on every call, so writes through it are
// lost.
int32_t& MSWface(MsgWin* w, int32_t k, int32_t set) {
    static int32_t none;
    none = 0;
    if (!w || k < 0 || k >= kFaceParams) return none;
    return w->face[2 * k + (set & 1)];
}

void MSWselect() {
    const CellRec* c = CELLget(VmRunningContext);
    const int32_t i = c ? c->msgWindow : 0;
    CurMsgWin = &MsgWinTable[i >= 0 && i < kMsgWinCount ? i : 0];
    CurMsgWinId = CurMsgWin->id;
}

int32_t MSWresolveFont(int32_t f) {
    if (f >= 0) return f;
    // Division drops the remainder: -1 and -2 give TextSize itself, and -7 with TextSize 2 gives 2
    // + 6 = 8.
    return (int32_t)((int64_t)TextSize - 3 * (int64_t)(f / 3));
}

int32_t MSWsizeWord(int32_t def, int32_t slot, bool height) {
    if (def >= 1) return def;
    const FontSlot* s = FNTslot(slot);
    return s ? (height ? s->height : s->width) : 0;
}

int32_t MSWsizeFactor(const CellRec* cell) { return cell && cell->extMode == kExtModeHalve && SmoothOff == 0 ? 2 : 1; }

void TSet(VmToken* t) {
    int32_t a[8];
    for (int32_t& v : a) v = VMargIntOr(t);
    if (VMreplayGuard()) return;
    MsgWin* w = nullptr;
    for (MsgWin& m : MsgWinTable)
        if (m.id == a[0]) {
            w = &m;
            break;
        }
    // No record has this id, so the first one with id 0 is taken; with none left the command does
    // nothing.
    for (MsgWin& m : MsgWinTable)
        if (!w && m.id == 0) w = &m;
    if (!w) return;
    w->id = a[0];
    w->defFont = a[1];
    w->extra0 = a[2];
    w->extra1 = a[3];
    w->extra2 = a[4];
    w->defColour = a[5];
    w->defBackColour = -1;
    w->defShadowColour = 0;
    w->defExtraColour3 = w->defExtraColour4 = -1;
    w->defOutlineFirst = w->defOutlineLast = 0;
    w->flags = (uint32_t)a[7];
    // The font comes first because the four sizes below are measured from its slot when their
    // defaults are under 1.
    w->font = MSWresolveFont(w->defFont);
    w->fontW = MSWsizeWord(w->defFontW, w->font, false);
    w->fontH = MSWsizeWord(w->defFontH, w->font, true);
    w->advance = MSWsizeWord(w->defAdvance, w->font, false);
    w->lineH = MSWsizeWord(w->defLineH, w->font, true);
    w->colour = a[5];
    w->backColour = -1;
    w->shadowColour = 0;
    w->extraColour3 = w->extraColour4 = -1;
    w->outlineFirst = w->outlineLast = 0;
}

namespace {
int32_t g_celllessTimers[kMsgWinCount + 1];  // the last one serves a window outside the table
}

int32_t& MSWcelllessTimer(const MsgWin* w) {
    const ptrdiff_t i = w - MsgWinTable;
    return g_celllessTimers[i >= 0 && i < kMsgWinCount ? i : kMsgWinCount];
}

void MSWreset() {
    // Zeroed ids also mark every record as free for TSet.
    std::memset(MsgWinTable, 0, sizeof MsgWinTable);
    std::memset(g_celllessTimers, 0, sizeof g_celllessTimers);
    CurMsgWin = nullptr;
    CurMsgWinId = 0;
    TextSize = TextSizeSetting = SmoothOff = SmoothOffSetting = 0;
}
