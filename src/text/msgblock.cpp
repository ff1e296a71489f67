/*
 * Types script text into a message window one unit at a time and ties a block of script to a
 * window. Opening a block stores a table index in the running context's cell, and MSWselect reads
 * it back for the statements that follow. A text in progress keeps its position in the cell's
 * pendingText and its pace in a timer, so MsgOut can return and be run again through VS_REPEAT
 * until the text ends.
 */
#include "text/msgblock.h"

#include <cstring>

#include "input/buttons.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "platform/text.h"
#include "text/pagestate.h"
#include "script/modeflags.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/voice.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/render.h"

int32_t ReplayOffsetA[2];

namespace {

// A pending text: its bytes from p, at most avail of them before the array ends (the
// pool always ends in a NUL; registers and locals may not).
struct TextRef {
    const char* p = nullptr;
    size_t avail = 0;
};

// Every failure gives an empty TextRef. References hold offset + 1 so that 0 can mean no text; the
// tagged branches take the 1 off before their range check.
TextRef resolve(uint32_t ref, int32_t context) {
    TextRef r;
    if (!ref) return r;
    if (ref & kPendingRegister) {
        const uint32_t off = (ref & ~kPendingRegister) - 1;
        if (off >= sizeof GlobalVars) return r;
        r.p = reinterpret_cast<const char*>(GlobalVars) + off;
        r.avail = sizeof GlobalVars - off;
    } else if (ref & kPendingLocal) {
        const uint32_t off = (ref & ~kPendingLocal) - 1;
        const int32_t* base = LOCALptr(context, 0);
        if (!base || off >= sizeof LocalVars[0]) return r;
        r.p = reinterpret_cast<const char*>(base) + off;
        r.avail = sizeof LocalVars[0] - off;
    } else {
        // Here ref only has to be non-zero: the text is looked up through the cell.
        const CellRec* c = CELLget(context);
        const char* t = VMpendingText(c);
        if (!t) return r;
        r.p = t;
        r.avail = std::strlen(t) + 1;
    }
    return r;
}

uint32_t registerRef(int64_t n) {
    if (n < 0 || n >= kGlobalVarCount) return 0;
    // Register 5 starts at byte 20, so its reference is 0x40000015.
    return kPendingRegister | (uint32_t)(4 * n + 1);
}

int32_t truncated(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    // Written as a negated range so that NaN fails too; registerRef then refuses the -1.
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return -1;
    return (int32_t)f;
}

// The text argument as a pendingText reference (0: none).
uint32_t textRef(const VmToken& e, int32_t context) {
    const int32_t v = (int32_t)e.value;
    switch (e.kind) {
    case OK_INT:
    case OK_VARTEXT: return registerRef(v);
    case OK_FLOAT: return registerRef(truncated(e.value));
    case OK_STRING: return e.value == kNone ? 0 : e.value + 1;
    // The variable's value names the register, while OK_VARTEXT above names it directly.
    case OK_VAR: return registerRef(VARget(v));
    case OK_VARFLOAT: return registerRef(truncated((uint32_t)VARget(v)));
    case OK_LOCAL: {
        const int32_t* l = LOCALptr(context, v);
        return l ? registerRef(*l) : 0;
    }
    case OK_LOCALFLOAT: {
        const int32_t* l = LOCALptr(context, v);
        return l ? registerRef(truncated((uint32_t)*l)) : 0;
    }
    case OK_LOCALTEXT:
        // The bytes of the local itself are the text; its value is not taken as a register number.
        return LOCALptr(context, v) ? kPendingLocal | (uint32_t)(4 * v + 1) : 0;
    default: return 0;
    }
}

// The next typing unit at p: "#" or "\" with the byte after it, a lead byte with its
// trail byte, else one byte; a lone last byte is a unit of its own.
size_t unitLength(const char* p, size_t avail) {
    const uint8_t c = (uint8_t)p[0];
    // Tested first, so that a lead byte or "\" at the very end does not take the NUL along as its
    // second byte.
    if (avail < 2 || p[1] == 0) return 1;
    if (c == '#' || c == '\\' || SJISisLead(c)) return 2;
    return 1;
}

}  // namespace

MsgWin* MSWbeginTag() {
    MSWselect();
    MSWtagPreamble();
    return CurMsgWin;
}
int32_t MSWcurFactor() { return MSWsizeFactor(CELLget(CurMsgWinId)); }
void MSWmarkDirty() {
    if (CellRec* c = CELLget(CurMsgWinId)) c->dirty = 1;
}
void MSWfillKey(const CellRec* cell, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const DXGLSurface* s = cell ? DXGLsurf(cell->srcSurface) : nullptr;
    if (!s) return;
    Rectangle r{(int32_t)(left < 0 ? 0 : left), (int32_t)(top < 0 ? 0 : top),
                (int32_t)(right > s->width ? s->width : right), (int32_t)(bottom > s->height ? s->height : bottom)};
    if (r.left < r.right && r.top < r.bottom) DXGLfillRect(cell->srcSurface, &r, cell->colourKey);
}

bool MSWinReplay() { return VMreplayGuard(); }

// Does nothing during a replay, so the offsets in force there survive the tags of the page being
// drawn again.
void MSWtagPreamble() {
    if (MSWinReplay()) return;
    PAGEunlatchKeys();
    ReplayOffsetA[0] = ReplayOffsetA[1] = 0;
    ReplayOffsetB[0] = ReplayOffsetB[1] = 0;
}

void MsgBlockOpen(VmToken* t) {
    int32_t id = 0;
    VMargInt(t, &id);
    MSWtagPreamble();
    if (MSWinReplay()) id = ReplayWindowId;
    int32_t index = 0;
    for (int32_t i = 0; i < kMsgWinCount; i++)
        if (MsgWinTable[i].id == id) {
            index = i;
            break;
        }
    if (CellRec* c = CELLget(VmRunningContext)) c->msgWindow = index;
    MsgWin& w = MsgWinTable[index];
    CurMsgWin = &w;
    CurMsgWinId = w.id;
    w.charDelay = MsgOptions[PageReadState ? 1 : 0].delay;
    w.waitLatch = 0;
    w.noWait = 0;
}

// The cell's msgWindow is left as it is, so text after the block still selects the same window.
void MsgBlockClose(VmToken*) {
    if (!MSWinReplay()) MSWtagPreamble();
    CurMsgWin = nullptr;
    CurMsgWinId = 0;
}

void MsgOut(VmToken* t) {
    MSWselect();
    CellRec* ctx = CELLget(VmRunningContext);
    if (!ctx) return;
    // The argument is evaluated on the first run; later runs find a reference and go on from it.
    if (!ctx->pendingText) {
        VmToken e{};
        e.kind = 0;
        VMargToken(t, &e);
        ctx->pendingText = textRef(e, VmRunningContext);
        if (!ctx->pendingText) return;
    }
    MSWtagPreamble();
    MsgWin* w = CurMsgWin;
    CellRec* cell = CELLget(CurMsgWinId);
    int32_t& T = cell ? cell->waitTimer : MSWcelllessTimer(w);
    const int32_t d = w->charDelay;
    const bool completion = (MsgKeyEnable & 1u) && (InputState.cur.slowRepeat & MsgKeyMasks[0]);
    if (d > 0 && !completion && w->noWait == 0 && MsgModeWord == 0 && !(VmModeFlags & MF_SKIP) && !MSWinReplay() &&
        T < d) {
        T += kTimeUnitsPerTick;
        VmStatus |= VS_YIELD | VS_REPEAT;
        return;
    }
    const TextRef r = resolve(ctx->pendingText, VmRunningContext);
    if (!r.p || r.avail == 0 || r.p[0] == 0) {
        ctx->pendingText = 0;
        return;
    }
    const size_t n = unitLength(r.p, r.avail);
    char unit[3] = {r.p[0], n == 2 ? r.p[1] : '\0', '\0'};
    TXTdraw(unit);
    // Time beyond the delay carries over. With a delay of 40, T goes 15, 30, 45 and the draw
    // leaves 5; the next two units wait 3 and 2 ticks, so three units take 8 ticks of 15, exactly
    // 120.
    if (d <= 0) T = 0;
    else if (d <= T) T -= d;
    if (cell) cell->dirty = 1;
    if (n < r.avail && r.p[n] != 0) {
        // The step is added below the tag bit: after a two-byte unit 0x40000015 becomes
        // 0x40000017, byte offset 22.
        ctx->pendingText += (uint32_t)n;
        VmStatus |= VS_REPEAT;
    } else {
        ctx->pendingText = 0;
    }
}
