/*
 * Runs the backlog controls on fixed cells: HistoryCtrl does one op and writes the result to a
 * status variable. Entry count, position and range live in script variables 180-183; the update op
 * reads them, may move the position itself and reports at most one request per call. BacklogRows
 * keeps the button states and the values the bars were placed from, so an update redraws just what
 * changed. The layout op belongs before the updates, since it sets the frames and places both bars
 * unconditionally.
 */
#include "text/backlog.h"

#include "input/buttons.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "input/globalsave.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"
#include "sound/voice.h"
#include "text/menu.h"
#include "text/msgblock.h"

const int32_t kBacklogCells[kBacklogRows] = {125, 126, 134, 133, 127, 130, 128, 131, 129, 132, 123, 122, 124, 120, 121};
BacklogRow BacklogRows[kBacklogRows];

namespace {

constexpr int32_t kRowPosition = 0, kRowRange = 1, kRowClose = 2, kRowVoice = 3, kRowUp = 4, kRowDown = 5;
constexpr int32_t kVarCount = 180, kVarPos = 181, kVarFirst = 182, kVarLast = 183, kVarVoiceSlot = 196,
                  kVarVoiceChar = 197;

int32_t v(int32_t n) { return GlobalVars[n]; }

// Track t of the bars: frame t of surface 121's frame table, or null.
const CellFrame* track(int32_t t) {
    const DXGLSurface* s = DXGLsurf(kBacklogTrackSurface);
    return s && s->cellTable && t < s->cellCount ? &s->cellTable[t] : nullptr;
}

bool insideTrack(const CellFrame& f, int32_t x, int32_t y) {
    return f.srcX <= x && x < (int64_t)f.srcX + f.w && f.srcY <= y && y < (int64_t)f.srcY + f.h;
}

int32_t clamp32(int64_t x) { return x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : (int32_t)x; }

// A bar over entries first..last of n on track t. No bar is placed without entries (the
// geometry divides by the count), and a range that ends before it starts is placed with
// no height.
void placeBar(int32_t row, int32_t t, int32_t first, int32_t last) {
    BacklogRow& r = BacklogRows[row];
    // Recorded before the early return, so a bar that could not be placed is tried again on a
    // changed value or a new layout.
    r.drawn[0] = first;
    r.drawn[1] = last;
    r.drawn[2] = v(kVarCount);
    const CellFrame* f = track(t);
    CellRec* c = CELLget(kBacklogCells[row]);
    const int64_t n = v(kVarCount);
    if (!f || !c || n <= 0) return;
    const int64_t top = f->srcY + (int64_t)first * f->h / n;
    // last is inclusive, hence the + 1. With 10 entries on a track 200 high, first 2 and last 4
    // give offsets 40 and 100, a bar 60 high.
    const int64_t bottom = f->srcY + ((int64_t)last + 1) * f->h / n;
    c->posX = f->srcX;
    c->posY = clamp32(top);
    c->srcW = f->w;
    c->srcH = clamp32(bottom - top < 0 ? 0 : bottom - top);
    c->originX = c->originY = 0;
    c->dirty = 1;
}

void placePosition(bool onlyChanged) {
    const BacklogRow& p = BacklogRows[kRowPosition];
    if (!onlyChanged || p.drawn[0] != v(kVarPos) || p.drawn[2] != v(kVarCount))
        placeBar(kRowPosition, 0, v(kVarPos), v(kVarPos));
}

void placeRange(bool onlyChanged) {
    const BacklogRow& r = BacklogRows[kRowRange];
    if (!onlyChanged || r.drawn[0] != v(kVarFirst) || r.drawn[1] != v(kVarLast) || r.drawn[2] != v(kVarCount))
        placeBar(kRowRange, 1, v(kVarFirst), v(kVarLast));
}

void showFrame(int32_t row) {
    BacklogRow& r = BacklogRows[row];
    r.shownState = r.state;
    // Five frames per row from frame 10 on, one for each state 0-4: the close button (row 2) under
    // the pointer (state 2) shows frame 22.
    DXGLsetCellFrame(kBacklogCells[row], 10 + 5 * row + r.state, -1);
    if (CellRec* c = CELLget(kBacklogCells[row])) c->dirty = 1;
}

// The button state step; returns whether the pointer is over the button.
bool stepButton(int32_t row, int32_t x, int32_t y) {
    BacklogRow& r = BacklogRows[row];
    const bool over = MENUcellHit(kBacklogCells[row], x, y);
    // State 0 is disabled and stays so here. 1 and 2 are idle and hovered, 3 and 4 the same while
    // the voice plays, so hovering moves within a pair and leaves the choice of pair to the
    // caller.
    if (r.state != 0) r.state = over ? (r.state >= 3 ? 4 : 2) : (r.state >= 3 ? 3 : 1);
    if (r.state != r.shownState && CELLget(kBacklogCells[row])) showFrame(row);
    return over;
}

void layout() {
    for (int32_t row = 0; row < kBacklogShownRows; row++) {
        if (!CELLget(kBacklogCells[row])) continue;
        BacklogRows[row].state = 0;
        showFrame(row);
    }
    placePosition(false);
    placeRange(false);
}

void showRows(int32_t shown) {
    for (int32_t row = 0; row < kBacklogShownRows; row++)
        if (CellRec* c = CELLget(kBacklogCells[row])) {
            c->shown = shown;
            c->dirty = 1;
        }
}

bool voiceOn() {
    const int32_t slot = v(kVarVoiceSlot), ch = v(kVarVoiceChar);
    if (slot < 0 || slot >= kVoiceSlots) return false;
    return ch >= 0 && ch < kVoiceChars && SAVtestGlobalFlag(VoiceFlag[ch]) != 0;
}

uint32_t update() {
    const int32_t x = InputState.cursorX, y = InputState.cursorY;
    const InputMasks& in = InputState.cur;
    uint32_t request = 0;

    BacklogRow& close = BacklogRows[kRowClose];
    if (close.state < 1) close.state = 1;
    const bool overClose = stepButton(kRowClose, x, y);
    // The cancel button closes wherever the pointer is. Later steps test request first, so a close
    // wins over a move, and a move over a voice replay.
    if ((close.state == 2 && (in.pressed & kDecideButton)) || (in.pressed & kCancelButton)) request = kHstClose;

    BacklogRow& up = BacklogRows[kRowUp];
    // At the first entry the button is disabled; away from it a disabled button wakes as idle
    // before the hover step.
    up.state = v(kVarPos) > 0 ? (up.state == 0 ? 1 : up.state) : 0;
    const bool overUp = stepButton(kRowUp, x, y);
    if (!request &&
        ((up.state == 2 && (in.fastRepeat & kDecideButton)) || (up.state != 0 && (in.fastRepeat & 0x40000004u)))) {
        GlobalVars[kVarPos] = WRAPsub(v(kVarPos), 1);
        request = kHstMoved;
    }

    BacklogRow& down = BacklogRows[kRowDown];
    down.state = (int64_t)v(kVarPos) < (int64_t)v(kVarCount) - 1 ? (down.state == 0 ? 1 : down.state) : 0;
    const bool overDown = stepButton(kRowDown, x, y);
    if (!request &&
        ((down.state == 2 && (in.fastRepeat & kDecideButton)) || (down.state != 0 && (in.fastRepeat & 0x80000008u)))) {
        GlobalVars[kVarPos] = WRAPadd(v(kVarPos), 1);
        request = kHstMoved;
    }

    bool overTrack = false;
    // Placed before the track is tested: a button's move shows at once, a move by the track shows
    // on the next update.
    placePosition(true);
    if (const CellFrame* f = track(0); f && insideTrack(*f, x, y)) {
        overTrack = true;
        if (!request && (in.held & kDecideButton)) {
            // The first entry k with y < F.y + (k + 1) F.h / N: k + 1 >= (d + 1) N / F.h.
            const int64_t n = v(kVarCount), d = (int64_t)y - f->srcY;
            // insideTrack has made h positive and d run from 0 to h - 1, so k stays in 0..n - 1.
            // With n = 10 and h = 200, d = 45 gives (460 + 199) / 200 - 1 = 2, the entry covering
            // 40-59.
            const int64_t k = n <= 0 ? 0 : ((d + 1) * n + f->h - 1) / f->h - 1;
            if (k != v(kVarPos)) {
                GlobalVars[kVarPos] = (int32_t)k;
                request = kHstMoved;
            }
        }
    }
    placeRange(true);

    BacklogRow& voice = BacklogRows[kRowVoice];
    if (voiceOn()) {
        if (SNDchannelPlays(SEKWaitChannels[v(kVarVoiceSlot)])) {
            if (voice.state < 3) voice.state = 3;
        } else if (voice.state < 1 || voice.state >= 3) {
            voice.state = 1;
        }
    } else {
        voice.state = 0;
    }
    stepButton(kRowVoice, x, y);
    // A decide press anywhere off the other controls asks for the voice, not just one on the voice
    // button.
    if (!overClose && !overUp && !overDown && !overTrack && !request && voice.state != 0 &&
        (in.pressed & kDecideButton))
        request = kHstVoice;
    return request;
}

}  // namespace

void HSTreset() {
    for (BacklogRow& r : BacklogRows) r = BacklogRow{};
}

void HistoryCtrl(VmToken* t) {
    const int32_t op = VMargIntOr(t, -1), var = VMargIntOr(t, -1);
    // The low half keeps the laid-out and shown bits; request and command bits sit above it and so
    // last for one call.
    const uint32_t s = (uint32_t)VARget(var) & 0xFFFF;
    uint32_t status = s;
    switch (op) {
        case 0:
            layout();
            // Starts the status afresh, so the shown bit goes too although the cells keep their
            // visibility.
            status = kHstCommand | kHstLaidOut;
            break;
        case 16:
            showRows(1);
            status = s | kHstCommand | kHstShown;
            break;
        case 32:
            showRows(0);
            status = (s & ~kHstShown) | kHstCommand;
            break;
        case 48:
            status = (s & ~kHstLaidOut) | kHstCommand;
            break;
        case 64:
            status = s | update();
            break;
        case 128: {
            int32_t x = 0, y = 0, z = 0;
            t = VMargInt(VMargInt(VMargInt(t, &x), &y), &z);
            ReplayOffsetA[0] = x;
            ReplayOffsetA[1] = y;
            break;
        }
        default:
            break;
    }
    VARset(var, (int32_t)status);
}
