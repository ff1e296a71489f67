/*
 * Runs the script commands that change cell records: where a cell stands, what part of which
 * surface it shows, and how it is scaled, toned, blended and clipped. A handler other than CCopy
 * and CCopyReg first reads all its arguments from the token and then stops if VMreplayGuard says
 * so, so the same arguments are taken either way. What follows is a change to the record, often
 * with dirty set as the request to draw the cell again. The timed commands share the cell's
 * waitTimer and hold the running context through VmStatus until it has run down.
 */
#include "graphics/cellcmd.h"
#include "base/checked.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "script/modeflags.h"
#include "script/vmstack.h"
#include "graphics/fill.h"

#include <cstring>
#include <limits>

namespace {
constexpr int32_t kTickUnits = 15;          // a timed command's timer falls by this per tick
constexpr int32_t kKeep = (int32_t)0x80000000;  // CSrcC: this argument keeps the field

// A drawable cell 0-1499 that exists; null otherwise.
CellRec* cellAt(int32_t cell) { return cell < kCellCount ? CELLget(cell) : nullptr; }

// num / den as the game computed it in floating point: a zero den gives an infinite
// (or, for 0 / 0, not-a-number) scale that draws nothing sensible but never traps.
float ratio(int32_t num, int32_t den) {
    // Integer division by zero would trap, so the zero cases are built by hand: 3 / 0 gives plus
    // infinity, -3 / 0 minus infinity.
    if (den != 0) return (float)num / (float)den;
    if (num == 0) return std::numeric_limits<float>::quiet_NaN();
    return num > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// 1 when the field took a new value. An int, so that a chain of them with '|' sets
// every field (no short circuit).
template <typename T>
int setField(T& field, T value) {
    if (field == value) return 0;
    field = value;
    return 1;
}

// The source-rectangle rule of CSrc; true when a field changed.
bool applySrc(CellRec* c, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    int changed = setField(c->srcX, sx) | setField(c->srcY, sy);
    // A width of 0 keeps the old size and ignores h as well, so a script can move the source
    // corner alone. A height of 0 beside a nonzero width is stored.
    if (w != 0) changed |= setField(c->srcW, w) | setField(c->srcH, h);
    return changed != 0;
}

// The field rule of CSrcC: an argument of 0x80000000 keeps its field.
bool applySrcC(CellRec* c, const int32_t v[6]) {
    // The order of these pointers is the order of the command's arguments; both must change
    // together.
    int32_t* fields[6] = {&c->srcX, &c->srcY, &c->srcW, &c->srcH, &c->originX, &c->originY};
    int changed = 0;
    for (int i = 0; i < 6; i++)
        if (v[i] != kKeep) changed |= setField(*fields[i], v[i]);
    return changed != 0;
}

// The wait of the timed commands, counted on the named cell's timer. First run: the
// timer is set and apply() runs; later runs count down. The running context waits
// (status 0x201) while the timer stays above 0.
template <typename Apply>
void timedRun(CellRec* c, int32_t frames, Apply apply) {
    // A timer at 0 or below means no wait is in progress. The timer belongs to the cell and not to
    // the command, so while one wait runs, another timed command on the same cell only counts it
    // down and its apply() is skipped.
    if (c->waitTimer <= 0) {
        // Four frames set 60; the following runs leave 45, 30, 15 and 0, so the context yields
        // four times and passes on the fifth run. Zero frames apply the change and go straight on.
        c->waitTimer = WRAPmul(kTickUnits, frames);
        apply();
    } else {
        c->waitTimer = WRAPsub(c->waitTimer, kTickUnits);
    }
    // Tested after both branches, so the run that starts the wait yields too, and the run that
    // reaches 0 does not.
    if (c->waitTimer > 0) VmStatus |= VS_REPEAT | VS_YIELD;
}

// The context a work command addresses: a negative number is the running context;
// 0-1500 a cell or the main context.
int32_t contextNumber(int32_t cell) { return cell < 0 ? VmRunningContext : cell; }

// CSrcA and CSrcAC: a negative frame count ends the wait; otherwise the timed run sets
// the source fields once (apply returns true when one changed).
template <typename Apply>
void timedSrc(int32_t cell, int32_t frames, Apply apply) {
    CellRec* c = cellAt(cell);
    if (!c) return;
    // Cancelling only clears the timer: the source fields stay as they are and the context does
    // not yield.
    if (frames < 0) {
        c->waitTimer = 0;
        return;
    }
    timedRun(c, frames, [&] {
        if (apply(c)) c->dirty = 1;
    });
}

// The words of a cell record that CCopy and CCopyReg carry: 0-22 and 28-38.
constexpr int32_t kCopyWordsA = 23, kCopyFirstB = 28, kCopyWordsB = 11;
}  // namespace

// A which other than 0 or 1 skips both mask tests and so takes in every existing cell. A positive
// show shows, 0 hides, and a negative one restores the state on top of the cell's own stack.
void CELLshowGroup(int32_t which, uint32_t mask, int32_t show, int32_t push) {
    for (int32_t i = 0; i < kCellCount; i++) {
        CellRec* c = CellTable[i];
        if (!c) continue;
        if (which == 0 && (c->groupMaskA & mask) == 0) continue;
        if (which == 1 && (c->groupMaskB & mask) == 0) continue;
        // The stack depth comes back from saves: outside 0-3 it reads as the nearest end.
        if (c->showDepth < 0) c->showDepth = 0;
        // The depth is used as an index into the three entries of showStack, so it has to be in
        // range before the pop or the push below.
        if (c->showDepth > 3) c->showDepth = 3;
        int32_t v;
        if (show > 0) {
            v = 1;
        } else if (show == 0) {
            v = 0;
        } else if (c->showDepth > 0) {
            c->showDepth--;
            v = c->showStack[c->showDepth];
        } else {
            // With nothing left to restore, the cell keeps its present state.
            v = c->shown;
        }
        // The push comes after the pop and before shown changes, so a negative show with push
        // swaps the two: hidden with a stacked 1 becomes shown with a stacked 0. On a full stack
        // the old state is not kept.
        if (push != 0 && c->showDepth < 3) c->showStack[c->showDepth++] = c->shown;
        if (v != c->shown) {
            c->shown = v;
            c->dirty = 1;
        }
    }
}

// Changes the depth without setting dirty, unlike CPosZ, so it does not ask for a redraw by
// itself.
void ChangeZ(VmToken* t) {
    // Declarators are evaluated from left to right, which fixes the argument order; the same reads
    // written as arguments of one call would have no fixed order.
    int32_t cell = VMargIntOr(t, -1), z = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) c->posZ = z;
}

// Marks the cell even while it is hidden; CRedraw is the variant that leaves hidden cells alone.
void CUpdate(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) c->dirty = 1;
}

void CShow(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), v = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // Hiding counts as a change too, since the place where the cell stood has to be repainted.
    if (CellRec* c = cellAt(cell))
        if (setField(c->shown, v)) c->dirty = 1;
}

void CShowGroup(VmToken* t) {
    int32_t which = VMargIntOr(t), mask = VMargIntOr(t), show = VMargIntOr(t), push = VMargIntOr(t);
    if (!VMreplayGuard()) CELLshowGroup(which, (uint32_t)mask, show, push);
}

void CDrawMode(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), bits = VMargIntOr(t), op = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (!c) return;
    // Marked before op is looked at, so reading the flags with 255 also redraws a shown cell.
    if (c->shown > 0) c->dirty = 1;
    switch (op) {
        case 0: c->drawFlags = (uint32_t)bits; break;
        case 1: c->drawFlags |= (uint32_t)bits; break;
        // Clears the named bits: 0x10003 with bits 2 becomes 0x10001, which switches the cell from
        // constant opacity to source alpha.
        case 2: c->drawFlags &= ~(uint32_t)bits; break;
        case 3: c->drawFlags &= (uint32_t)bits; break;
        // Here bits is not a mask but the number of the variable that receives the flags.
        case 255: VARset(bits, (int32_t)c->drawFlags); break;
        default: break;
    }
}

void CPos(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    // The cell is looked up before the other arguments because its present values stand in for
    // omitted ones. A missing cell must not return yet: the remaining arguments are still to be
    // read.
    CellRec* c = cellAt(cell);
    int32_t x = VMargIntOr(t, c ? c->posX : 0), y = VMargIntOr(t, c ? c->posY : 0), z = VMargIntOr(t, c ? c->posZ : 0);
    int32_t pri = VMargIntOr(t, c ? c->priority : 0), num = VMargIntOr(t), den = VMargIntOr(t);
    if (VMreplayGuard() || !c) return;
    int changed = setField(c->posX, x) | setField(c->posY, y) | setField(c->posZ, z) | setField(c->priority, pri);
    // The scale changes only when both numbers are nonzero, so this command never stores an
    // infinite or zero-divided scale.
    if (num != 0 && den != 0) changed |= setField(c->posScale, (float)num / (float)den);
    if (changed && c->shown > 0) c->dirty = 1;
}

void CPosZ(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t), z = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (!c) return;
    int changed = setField(c->posX, x) | setField(c->posY, y) | setField(c->posZ, z);
    if (changed && c->shown) c->dirty = 1;
}

// Mask bits 0-3 set x, y, z and priority, and bits 4-7 add to them. Mask 0x21 sets x and adds to
// y.
void CPosM(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    CellRec* c = cellAt(cell);
    int32_t mask = VMargIntOr(t);
    int32_t x = VMargIntOr(t, c ? c->posX : 0), y = VMargIntOr(t, c ? c->posY : 0), z = VMargIntOr(t, c ? c->posZ : 0);
    int32_t pri = VMargIntOr(t, c ? c->priority : 0), num = VMargIntOr(t), den = VMargIntOr(t);
    if (VMreplayGuard() || !c) return;
    // Decided by shown alone, without comparing old and new values as CPos does.
    if (c->shown > 0) c->dirty = 1;
    int32_t* fields[4] = {&c->posX, &c->posY, &c->posZ, &c->priority};
    const int32_t values[4] = {x, y, z, pri};
    for (int i = 0; i < 4; i++)
        if (mask & (1 << i)) *fields[i] = values[i];
    // Runs after the setting loop, so a field with both bits gets its value twice: mask 0x11 with
    // x = 10 leaves posX at 20.
    for (int i = 0; i < 4; i++)
        if (mask & (16 << i)) *fields[i] = WRAPadd(*fields[i], values[i]);
    if (num != 0 && den != 0) c->posScale = (float)num / (float)den;
}

void CDrawSurf(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), surf = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell))
        if (setField(c->dstSurface, surf)) c->dirty = 1;
}

void CGroup(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), a = VMargIntOr(t), b = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) {
        // The masks choose which cells CELLshowGroup reaches; changing them does not mark the cell
        // for drawing.
        c->groupMaskA = (uint32_t)a;
        c->groupMaskB = (uint32_t)b;
    }
}

void CSurf(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), surf = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell))
        if (setField(c->srcSurface, surf)) c->dirty = 1;
}

void CSrc(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), sx = VMargIntOr(t), sy = VMargIntOr(t), w = VMargIntOr(t), h = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell))
        if (applySrc(c, sx, sy, w, h)) c->dirty = 1;
}

void CReduct(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), num = VMargIntOr(t), den = VMargIntOr(t, 65536);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) {
        // An omitted den is 65536, so num is then a 16.16 value: 32768 halves the cell, and a
        // negative one mirrors it.
        c->scaleX = c->scaleY = c->scaleZ = ratio(num, den);
        c->dirty = 1;
    }
}

void CReductXY(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    CellRec* c = cellAt(cell);
    // An omitted scale is read back in 65536ths, to fit the default den: 1.5 becomes 98304 and
    // divides back to 1.5.
    int32_t sx = VMargIntOr(t, c ? F2Itrunc((double)c->scaleX * 65536.0) : 0);
    int32_t sy = VMargIntOr(t, c ? F2Itrunc((double)c->scaleY * 65536.0) : 0);
    int32_t sz = VMargIntOr(t, c ? F2Itrunc((double)c->scaleZ * 65536.0) : 0);
    int32_t den = VMargIntOr(t, 65536);
    if (VMreplayGuard() || !c) return;
    c->scaleX = ratio(sx, den);
    c->scaleY = ratio(sy, den);
    c->scaleZ = ratio(sz, den);
    c->dirty = 1;
}

void CTone(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), tone = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) {
        if (tone <= 255) {
            c->tone = tone;
            c->toneColour = 0;
        } else {
            // Values above 255 run the strength back down towards white: 256 gives 255, which is
            // no tone, 300 gives 211, and 511 gives 0. Up to 255 the tone colour is black.
            c->tone = WRAPsub(511, tone);
            c->toneColour = 0xFFFFFF;
        }
        c->dirty = 1;
    }
}

void CToneC(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), colour = VMargIntOr(t), tone = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) {
        c->toneColour = (uint32_t)colour;
        c->tone = tone;
        c->dirty = 1;
    }
}

void CMove(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), dx = VMargIntOr(t), dy = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    // A move by nothing returns early, so it costs no redraw.
    if (!c || (dx == 0 && dy == 0)) return;
    c->posX = WRAPadd(c->posX, dx);
    c->posY = WRAPadd(c->posY, dy);
    if (c->shown) c->dirty = 1;
}

void CAlpha(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), a = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) {
        c->opacity = a;
        // Forces plain alpha blending, replacing an add or subtract mode set earlier by CAlphaM.
        c->blendMode = 1;
        c->dirty = 1;
    }
}

void CAlphaM(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), amount = VMargIntOr(t), mode = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell)) {
        const bool blend = mode >= 1 && mode <= 3;
        // A mode outside 1-3 turns blending off and ignores the amount.
        c->opacity = blend ? amount : 256;
        c->blendMode = blend ? mode : 0;
        c->dirty = 1;
    }
}

void CCKey(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), key = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // Does not mark the cell, so the new key shows when something else causes a redraw.
    if (CellRec* c = cellAt(cell)) c->colourKey = (uint32_t)key;
}

void CRedraw(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell))
        if (c->shown) c->dirty = 1;
}

void CSrcC(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), v[6];
    // An omitted argument becomes the keep value, so leaving it out and passing 0x80000000 mean
    // the same.
    for (int32_t& x : v) x = VMargIntOr(t, kKeep);
    if (VMreplayGuard()) return;
    if (CellRec* c = cellAt(cell))
        if (applySrcC(c, v)) c->dirty = 1;
}

void CSrcA(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), frames = VMargIntOr(t), sx = VMargIntOr(t), sy = VMargIntOr(t), w = VMargIntOr(t), h = VMargIntOr(t);
    // The arguments are read again on each repeat of the command, but only the run that starts the
    // wait applies them.
    if (!VMreplayGuard()) timedSrc(cell, frames, [&](CellRec* c) { return applySrc(c, sx, sy, w, h); });
}

void CSrcAC(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), frames = VMargIntOr(t), v[6];
    for (int32_t& x : v) x = VMargIntOr(t, kKeep);
    if (!VMreplayGuard()) timedSrc(cell, frames, [&](CellRec* c) { return applySrcC(c, v); });
}

void CClip(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    // The edges are read one by one in the order left, top, right, bottom.
    Rectangle r{VMargIntOr(t), 0, 0, 0};
    r.top = VMargIntOr(t);
    r.right = VMargIntOr(t);
    r.bottom = VMargIntOr(t);
    // The cell is checked first because CELLsetClip would add the rectangle to the shared table
    // even without a cell, and its 16 entries are not given back by later calls.
    if (VMreplayGuard() || !cellAt(cell)) return;
    CELLsetClip(cell, &r);
}

void CExtDraw(VmToken* t) {
    // An omitted mode is -2, which matches neither branch below and changes nothing.
    int32_t cell = VMargIntOr(t, -1), mode = VMargIntOr(t, -2);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (mode == -1) {
        // Mode -1 on a cell that does not exist is a request of its own: it sweeps the parameter
        // records instead of freeing one.
        if (!c) {
            EXTprmSweep();
            return;
        }
        c->extHandle = (uint32_t)EXTprmFree(c->extHandle);
        c->extMode = 0;
        c->dirty = 1;
    } else if (mode >= 0 && c) {
        c->extHandle = EXTprmAlloc(cell);
        // Stored one higher because 0 means the ordinary draw: mode 17 is kept as 18.
        c->extMode = WRAPadd(mode, 1);
        c->dirty = 1;
    }
}

void CExtPrm(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), slot = VMargIntOr(t, -1), value = VMargIntOr(t), op = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (!c) return;
    // For a read, value is the number of the variable that receives the slot, and the cell is not
    // marked for drawing.
    if (op == 255) {
        // A cell without a record reads zeros; a slot outside the record reads nothing.
        if (slot >= 0 && slot < kExtPrmSlots) VARset(value, EXTprmRead(c->extHandle).slot[slot]);
        return;
    }
    EXTprmOp(c->extHandle, slot, value, op);
    c->dirty = 1;
}

void CCell(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), frame = VMargIntOr(t), surf = VMargIntOr(t, -1);
    if (!VMreplayGuard()) DXGLsetCellFrame(cell, frame, surf);
}

void CCellA(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), frame = VMargIntOr(t), frames = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (!c) return;
    // A negative frame count has no cancelling role here, unlike in CSrcA: on an idle timer it
    // sets the frame and leaves no wait.
    timedRun(c, frames, [&] { DXGLsetCellFrame(cell, frame, -1); });
}

void COvl(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), mode = VMargIntOr(t, -1), v = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (!c) return;
    // The script's modes 0, 1 and 2 are stored as 0, 2 and 3; another value leaves the cell as it
    // is. The parent is written for save-under cells alone and otherwise keeps its old value.
    if (mode == 0) {
        c->overlayMode = 0;
    } else if (mode == 1) {
        c->overlayMode = 2;
    } else if (mode == 2) {
        c->overlayMode = 3;
        c->overlayParent = v;
    }
}

// CCopy and CCopyReg act also during a replay: the replayed page needs the records.
void CCopy(VmToken* t) {
    int32_t dst = VMargIntOr(t, -1), src = VMargIntOr(t, -1);
    CellRec* d = cellAt(dst);
    const CellRec* s = cellAt(src);
    // Copying a cell onto itself is refused because memcpy does not allow overlapping ranges.
    if (!d || !s || d == s) return;
    // Bytes 0-91 and 112-155 are copied. Left out are shown, dirty, the extended mode and its
    // handle, the clip index, and everything from scriptName on, so the two cells do not come to
    // share a parameter record and the target keeps its own script state.
    std::memcpy(d, s, kCopyWordsA * 4);
    std::memcpy((uint8_t*)d + kCopyFirstB * 4, (const uint8_t*)s + kCopyFirstB * 4, kCopyWordsB * 4);
}

void CCopyReg(VmToken* t) {
    int32_t var = VMargIntOr(t, -1), cell = VMargIntOr(t, -1);
    const CellRec* c = cellAt(cell);
    if (!c) return;
    const uint8_t* words = (const uint8_t*)c;
    // Each of the 34 numbers is checked: near the end only those that fit are written.
    for (int32_t i = 0; i < kCopyWordsA + kCopyWordsB; i++) {
        // Closes the gap in the record: i = 22 is word 22, i = 23 is word 28, and i = 33 is word
        // 38. Float fields arrive as bit patterns, so a scale of 1.0 reads 1065353216.
        const int32_t word = i < kCopyWordsA ? i : kCopyFirstB + (i - kCopyWordsA);
        VARset(WRAPadd(var, i), RDi32(words + word * 4));
    }
}

void CWrk(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), i = VMargIntOr(t, -1), value = VMargIntOr(t), op = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // Uses CELLget and not cellAt, so the main context, number 1500, can be reached as well.
    CellRec* c = CELLget(contextNumber(cell));
    if (!c || i < 0 || i >= 4) return;
    bool known;
    int32_t r = REGapplyOp((uint32_t)op, c->work[i], value, &known);  // division never traps
    // An op that REGapplyOp does not know turns the command into a read, with value as the number
    // of the variable to fill.
    if (known) c->work[i] = r;
    else VARset(value, c->work[i]);
}

void CLWrk(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), i = VMargIntOr(t, -1), value = VMargIntOr(t), op = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // A null pointer ends the command before the op is applied, so neither the local nor a
    // variable changes.
    int32_t* p = LOCALptr(contextNumber(cell), i);
    if (!p) return;
    bool known;
    int32_t r = REGapplyOp((uint32_t)op, *p, value, &known);
    if (known) *p = r;
    else VARset(value, *p);
}

void CAdjMsg(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CellRec* c = cellAt(cell);
    if (!c) return;
    const int32_t f = SmoothOff ? 1 : 2;
    // Scales the source corner about the point (x, y): with f = 2, srcX 110 and x 100 give 120;
    // with f = 1 it stays 110. The width and height below double in both cases.
    c->srcX = WRAPadd(WRAPmul(WRAPsub(c->srcX, x), f), x);
    c->srcY = WRAPadd(WRAPmul(WRAPsub(c->srcY, y), f), y);
    c->srcW = WRAPmul(c->srcW, 2);
    c->srcH = WRAPmul(c->srcH, 2);
}
