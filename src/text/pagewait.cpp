/*
 * Carries out the page tags as polled steps: a tag that has to wait sets the hold status, returns,
 * and picks up its progress from the window or the running context on its next run. The clears put
 * the pen and styles back to the window's defaults, then let the name-plate step draw and indent
 * before the extent boxes restart at the final pen. Two window fields carry a page wait: waitShown
 * says the icon has been placed, and waitLatch makes a key already down be released before it
 * counts.
 */
#include "text/pagewait.h"

#include <climits>
#include <cstring>

#include "input/buttons.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "text/pagestate.h"
#include "script/modeflags.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/voice.h"
#include "text/font.h"
#include "text/msgblock.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/render.h"

int32_t FaceChar, FaceNum, PageKind;
uint32_t PageKindFlags[kPageKinds];
// These start values are repeated in MSWresetPlates; change both together.
PlateParamsRec PlateParams[2] = {{0, 0, 0, 11, 28, 40}, {0, 0, 0, 11, 28, 40}};

namespace {

constexpr uint32_t kHold = VS_YIELD | VS_REPEAT;

bool advanceFires() { return (MsgKeyEnable & 2u) && (InputState.cur.slowRepeat & MsgKeyMasks[1]); }

int32_t div32(int64_t v, int32_t s) { return (int32_t)(v / s); }
// sat clamps where mul wraps: timers, icon places and area edges stop at the 32-bit limits, while
// pen positions wrap round.
int32_t sat(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v; }
int32_t mul(int64_t a, int64_t s) { return WRAPmul((int32_t)a, (int32_t)s); }

// The empty extent boxes (or all of them) to the pen.
void boxesToPen(const MsgWin* w, int32_t s, bool all) {
    // The pen is kept scaled by s and the boxes are not: a penX of 60 at s 2 is stored as 30. s
    // must not be zero.
    const int32_t x = div32(w->penX, s), y = div32(w->penY, s);
    for (Rectangle& b : TextExtentBoxes)
        if (all || (b.left == b.right && b.top == b.bottom)) b = Rectangle{x, y, x, y};
}

// The window cell's source area cleared to its key, sparing the name-plate rectangle:
// four bands around it, each clamped to the area and the surface.
void clearArea(const CellRec* cell, MsgWin* w, int32_t s, bool whole) {
    auto fill = [&](const Rectangle& r) { MSWfillKey(cell, r.left, r.top, r.right, r.bottom); };
    if (whole) {
        fill(Rectangle{0, 0, INT32_MAX, INT32_MAX});
        return;
    }
    const int64_t ax = cell->srcX, ay = cell->srcY;
    // The area is half the source size times s: a srcW of 800 clears 800 pixels at s 2 and 400 at
    // s 1. The 64-bit sums are clamped before they become edges.
    const int64_t aw = (int64_t)cell->srcW * s / 2, ah = (int64_t)cell->srcH * s / 2;
    const Rectangle A{(int32_t)ax, (int32_t)ay, (int32_t)sat(ax + aw), (int32_t)sat(ay + ah)};
    const int32_t t = FaceChar != 0 ? 1 : 0;
    const int64_t px = (int64_t)MSWface(w, kFaceClearX, t) * s, py = (int64_t)MSWface(w, kFaceClearY, t) * s;
    const int64_t pw = (int64_t)MSWface(w, kFaceClearW, t) * s, ph = (int64_t)MSWface(w, kFaceClearH, t) * s;
    auto clampX = [&](int64_t v) { return (int32_t)(v < A.left ? A.left : v > A.right ? A.right : v); };
    auto clampY = [&](int64_t v) { return (int32_t)(v < A.top ? A.top : v > A.bottom ? A.bottom : v); };
    const int32_t L = clampX(px), R = clampX(px + pw), T = clampY(py), B = clampY(py + ph);
    // With no plate rectangle left after clamping there is nothing to spare, so the area is filled
    // in one piece.
    if (pw <= 0 || ph <= 0 || L >= R || T >= B) {
        fill(A);
        return;
    }
    // For an area 400 by 200 with a plate at x 20-120, y 30-80, the bands are rows 0-30 at full
    // width, x 0-20 and 120-400 beside the plate, and rows 80-200 at full width.
    fill(Rectangle{A.left, A.top, A.right, T});
    fill(Rectangle{A.left, T, L, B});
    fill(Rectangle{R, T, A.right, B});
    fill(Rectangle{A.left, B, A.right, A.bottom});
}

// The seven words of a colour group: text, background, shadow, two extra colours and
// the outline range, in this order in both the current and the default style.
static_assert(offsetof(MsgWin, outlineLast) - offsetof(MsgWin, colour) == 24);
static_assert(offsetof(MsgWin, defOutlineLast) - offsetof(MsgWin, defColour) == 24);
static_assert(offsetof(MsgWin, rubyOutlineLast) - offsetof(MsgWin, rubyColour) == 24);
static_assert(offsetof(MsgWin, defRubyOutlineLast) - offsetof(MsgWin, defRubyColour) == 24);
// The copy runs across seven separate members, so it depends on the asserts above: 24 bytes from
// the first to the last leaves room for exactly seven words.
void copyColourGroup(int32_t* current, const int32_t* defaults) { std::memcpy(current, defaults, 7 * sizeof(int32_t)); }

void clearAndReset(bool wholeSurface) {
    MSWselect();
    MSWtagPreamble();
    MsgWin* w = CurMsgWin;
    CellRec* cell = CELLget(CurMsgWinId);
    const int32_t s = MSWsizeFactor(cell);
    SmoothOff = SmoothOffSetting;
    // Without a cell only the fill is skipped; the pen and styles are still reset.
    if (cell) {
        clearArea(cell, w, s, wholeSurface || MSWinReplay());
        cell->dirty = 1;
    }
    // ReplayOffsetB holds the indent left by the last plate step, so a clear that draws no new
    // plate keeps that indent.
    const int64_t ox = (int64_t)w->textOriginX + ReplayOffsetB[0] + ReplayOffsetA[0];
    const int64_t oy = (int64_t)w->textOriginY + ReplayOffsetB[1] + ReplayOffsetA[1];
    w->lineStartCol = 0;
    w->lineStartX = mul(ox, s);
    w->column = 0;
    w->penX = w->lineStartX;
    w->lineCount = 0;
    w->penY = mul(oy, s);
    copyColourGroup(&w->colour, &w->defColour);
    TextSize = TextSizeSetting;
    // The font has to be resolved before the four sizes below, which are worked out from it. The
    // ruby group follows the same order.
    w->font = MSWresolveFont(w->defFont);
    w->fontW = MSWsizeWord(w->defFontW, w->font, false);
    w->fontH = MSWsizeWord(w->defFontH, w->font, true);
    w->advance = MSWsizeWord(w->defAdvance, w->font, false);
    w->lineH = MSWsizeWord(w->defLineH, w->font, true);
    copyColourGroup(&w->rubyColour, &w->defRubyColour);
    w->rubyFont = MSWresolveFont(w->defRubyFont);
    w->rubyAdvance = MSWsizeWord(w->defRubyAdvance, w->rubyFont, false);
    w->rubyLineH = MSWsizeWord(w->defRubyLineH, w->rubyFont, true);
    // Makes the next page wait place its icon again.
    w->waitShown = 0;
    // Needs the pen and font set above, since it draws with them and may move the pen.
    MSWplateStep(false, s);
    // Comes last because drawing the plate grows the boxes: they must start empty at the pen where
    // the text will begin.
    boxesToPen(w, s, true);
}

// Timed wait: n ticks pass, `fast` lets the decide and cancel buttons speed it up.
void timedWait(VmToken* t, bool fast) {
    const int32_t n = VMargIntOr(t);
    MSWselect();
    MSWtagPreamble();
    // The countdown lives in the running context's cell, so a context without one does not wait.
    CellRec* ctx = CELLget(VmRunningContext);
    if (!ctx) return;
    // Counted in 64 bits: a tick count from the script may be anything.
    int64_t timer = ctx->waitTimer < 1 ? (int64_t)kTimeUnitsPerTick * n + kTimeUnitsPerTick : ctx->waitTimer;
    // A new wait gets one tick extra because this run already takes a step: n = 3 starts at four
    // ticks, holds three times and ends on the fourth run. With n at 0 or below it ends at once.
    // Once a timer is running, n is read but ignored.
    int32_t step = kTimeUnitsPerTick;
    // Bit 5 is tested first, so it wins when both buttons are held.
    if (fast && (InputState.cur.held & (1u << 5))) step = 240;
    else if (fast && (InputState.cur.held & (1u << 4))) step = 60;
    timer -= step;
    if (timer > 0) {
        ctx->waitTimer = sat(timer);
        // The latch stays set after the countdown ends, so a following page wait first needs a run
        // without the advance key.
        CurMsgWin->waitLatch = 1;
        VmStatus |= kHold;
    } else {
        ctx->waitTimer = 0;
    }
}

}  // namespace

uint32_t MSWpageKindFlags(int32_t kind) { return kind >= 0 && kind < kPageKinds ? PageKindFlags[kind] : 0; }

namespace {
// f in the sense of \p's placement word.
void placeIcon(MsgWin* w, int32_t s, uint32_t f) {
    const CellRec* cell = CELLget(w->id);  // the window's cell
    // Bits 0 and 0x100 work in reverse: when set they drop the window's own offset.
    int64_t x = (f & 1u) ? 0 : w->waitIconDx, y = (f & 0x100u) ? 0 : w->waitIconDy;
    // The pen is divided by s to match the offsets and cell position, which are unscaled.
    if (f & 2u) x += w->penX / s;
    if (f & 4u) x += cell ? cell->posX : 0;
    if (f & 0x200u) y += w->penY / s;
    if (f & 0x400u) y += cell ? cell->posY : 0;
    w->waitIconX = (int32_t)sat(x);
    w->waitIconY = (int32_t)sat(y);
    w->waitIconKind = CurPageNumber >= 0 ? (int32_t)((CurPageAttr >> 8) & 0xF) : 0;
}
}  // namespace

void MSWplaceWaitIcon(MsgWin* w, int32_t s) { placeIcon(w, s, w->waitIconFlags); }
// Flips all six placement bits. A word of 0x202 puts the \p icon at the pen plus the offsets; here
// it becomes 0x505, which gives the window cell's position alone.
void MSWplacePageEndIcon(MsgWin* w, int32_t s) { placeIcon(w, s, w->waitIconFlags ^ 0x707u); }

void MSWplateStep(bool newLine, int32_t s) {
    MsgWin* w = CurMsgWin;
    // Bit 0x20 asks for a plate and 0x40 marks it done, so a plate is handled once until the bits
    // are set anew.
    if (!w || !(PlateState & 0x20u) || (PlateState & 0x40u)) return;
    const bool replay = MSWinReplay();
    bool due;
    if (!replay) {
        const uint32_t F = MSWpageKindFlags(PageKind);
        // Clears and new lines have separate request bits, and 0x800000 vetoes both.
        due = (F & (newLine ? 0x20000u : 0x10000u)) && !(F & 0x800000u);
    } else {
        const uint32_t F = MSWpageKindFlags(ReplayPageKind);
        // In a replay a kind without flags still gets its plate at a clear, because 0x8000 is
        // unset, but not at a new line.
        if (!newLine) due = ((F & 0x1000000u) && !(F & 0x80000000u)) || !(F & 0x8000u);
        else due = ((F & 0x2000000u) && !(F & 0x80000000u)) || ((F & 0x200u) && !(F & 0x8000u));
    }
    // Leaves 0x40 unset, so a plate not due at a clear can still come at a later new line.
    if (!due) return;
    const int32_t c = FaceChar != 0 ? FaceChar : FaceNum;
    const PlateParamsRec& E = PlateParams[replay ? 0 : 1];
    // The emptiness test reads the name pair of the face argument (checked indexes).
    const int32_t k = 2 * (FaceChar / 2);
    const char* name = c >= 0 && c < kVoiceChars && k >= 0 && k < kNamesPerChar ? VOCname(c * kNamesPerChar + k) : nullptr;
    // An empty or out-of-range name draws nothing and leaves penY alone, but the x indent below
    // still applies and the plate counts as done.
    if (name && name[0]) {
        const int32_t before = w->penY;
        TXTdrawNamePlate(replay ? 1003 : 1002, E.nameSelector, c, 0, E.x, E.y, w->font, E.colour, 0, 0, 0);
        ReplayOffsetB[1] = E.indentY;
        // A new line moves down from the current pen, whereas a clear counts from the text origin:
        // an indentY of 40 at s 2 adds 80.
        if (newLine) w->penY = WRAPadd(before, mul(E.indentY, s));
        else w->penY = mul((int64_t)w->textOriginY + E.indentY + ReplayOffsetA[1], s);
    }
    ReplayOffsetB[0] = E.indentX;
    if (newLine) {
        w->penX = WRAPadd(WRAPadd(w->textOriginX, ReplayOffsetA[0]), mul(E.indentX, s));
    } else {
        w->lineStartX = mul((int64_t)w->textOriginX + E.indentX + ReplayOffsetA[0], s);
        w->penX = w->lineStartX;
    }
    PlateState |= 0x40u;
}

bool MSWhideShowHold(MsgWin* w) {
    // An exempt window neither carries out requests nor is held by the hidden state.
    const bool exempt = (w->flags & 0x80000000u) != 0;
    if (MsgHide.count > 0 && !exempt) {
        // A show request is taken only while hidden and a hide request only while shown; otherwise
        // it stays pending. Hiding saves SmoothOff and showing restores it.
        if ((HiddenState & 0xFF) && MsgHide.showRequest) {
            MSWshowPass(MsgHide.showRequest);
            MsgHide.showRequest = 0;
            SmoothOff = SavedSmoothOff;
            HiddenState = 0;
            w->waitLatch = 0;
            VmStatus |= kHold;
            return true;
        }
        if (!(HiddenState & 0xFF) && MsgHide.hideRequest) {
            HiddenState = (uint32_t)MsgHide.hideRequest;
            MSWhidePass(MsgHide.hideRequest);
            SavedSmoothOff = SmoothOff;
            MsgHide.hideRequest = 0;
            w->waitLatch = 1;
            VmStatus |= kHold;
            return true;
        }
    }
    // Setting the latch on each held run means that, when CursorHide ends the hold, a key still
    // down cannot turn the page. A show request clears the latch instead.
    if (((CursorHide & 0xFF0000u) || (HiddenState & 0xFF)) && !exempt) {
        w->waitLatch = 1;
        VmStatus |= kHold;
        return true;
    }
    return false;
}

void TagPageWait(VmToken*) {
    MSWselect();
    MSWtagPreamble();
    MsgWin* w = CurMsgWin;
    const int32_t s = MSWsizeFactor(CELLget(CurMsgWinId));
    if (MSWinReplay()) {
        w->waitLatch = w->waitShown = 0;
        return;
    }
    if (MSWhideShowHold(w)) return;
    // Clearing both fields makes the wait begin afresh, icon included, once these modes end. Until
    // then the tag keeps repeating and ignores the keys.
    if (MsgModeWord != 0 || (VmModeFlags & MF_SKIP)) {
        w->waitLatch = w->waitShown = 0;
        VmStatus |= kHold;
        return;
    }
    const bool fires = advanceFires();
    // A key already down when the wait begins sets the latch. If it is down for two runs and up on
    // the third, the third clears the latch and a press on the fourth ends the wait.
    if (w->waitShown == 0 && w->waitLatch == 0) {
        if (fires) w->waitLatch = 1;
        w->waitShown = 1;
        MSWplaceWaitIcon(w, s);
    }
    if (w->waitLatch == 1) {
        if (!fires) w->waitLatch = 0;
        VmStatus |= kHold;
        return;
    }
    if (fires) {
        w->waitLatch = w->waitShown = 0;
        // Yields without the repeat bit, unlike the holds above, so the script moves on.
        VmStatus |= VS_YIELD;
        return;
    }
    VmStatus |= kHold;
}

// Spares the plate rectangle, except in a replay, where the whole surface is cleared as in
// TagClearAll.
void TagClear(VmToken*) { clearAndReset(false); }
void TagClearAll(VmToken*) { clearAndReset(true); }

void TagNoWait(VmToken*) {
    MSWselect();
    MSWtagPreamble();
    CurMsgWin->noWait = 1;
}
void TagWait(VmToken*) {
    MSWselect();
    MSWtagPreamble();
    CurMsgWin->noWait = 0;
}

void TagTimedWait(VmToken* t) { timedWait(t, false); }
void TagTimedWaitKey(VmToken* t) { timedWait(t, true); }

// PlateState is not reset here, nor are the replay offsets that hold the last plate's indent.
void MSWresetPlates() {
    FaceChar = FaceNum = PageKind = 0;
    std::memset(PageKindFlags, 0, sizeof PageKindFlags);
    for (PlateParamsRec& p : PlateParams) p = PlateParamsRec{0, 0, 0, 11, 28, 40};
}
