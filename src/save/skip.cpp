/*
 * Gives scripts access to the reading-mode words and starts the replay of a past page. IMsgDisp
 * pushes a return frame for the running script, loads the page's script and requests a jump to its
 * page start. It then records the context, window and target that TXTisReplayTarget and the
 * palette choice depend on.
 */
#include "save/skip.h"
#include "save/history.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "text/msgcmd.h"
#include "text/render.h"

#include <cstdio>
#include <cstring>

bool TXTisReplayTarget() { return VMreplayGuard() && ReplayPageCounter == ReplayTargetIndex; }

void PAGEreplayPalette() { TextPaletteActive = TextPalette[TXTisReplayTarget() ? 5 : 3]; }

void PAGEresetReplay() {
    ReplayContext = -1;
    ReplayWindowId = ReplayTargetIndex = ReplayPageKind = 0;
}

void ISkipGet(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1);
    if (!VMreplayGuard()) VARset(var, (int32_t)VmModeFlags);
}

void ISkipSet(VmToken* t) {
    // The declarators are evaluated left to right, so the bits are read before the mode.
    const int32_t bits = VMargIntOr(t), mode = VMargIntOr(t);
    if (!VMreplayGuard()) PAGEsetModeFlags((uint32_t)bits, mode);
}

void IGblPageMode(VmToken* t) {
    const int32_t x = VMargIntOr(t);
    if (!VMreplayGuard()) PageModeWord = (uint32_t)x;
}

void IMsgDisp(VmToken* t) {
    int32_t page = -1, windowId = 0, target = 0, flags = -1;
    VMargInt(t, &page);
    VMargInt(t, &windowId);
    VMargInt(t, &target);
    VMargInt(t, &flags);
    const int32_t stack = FLOWrunningStack();
    const int32_t depth = CallDepths[stack];
    if (depth >= kCallDepth) {
        FLOWfault("Call stack over");
        VmStatus |= VS_FATAL;
        return;
    }
    // A page outside the table or of no registered script replays nothing (and pushes
    // no frame).
    const char* name = PAGEfileNameById(PAGEkey(page));
    const ScriptSlot* running = SCRslot(VmRunningSlot);
    if (!name || !running || !running->frameNameFits) return;
    CallFrame& f = CallStacks[stack][depth < 0 ? 0 : depth];
    std::memset(&f, 0, sizeof f);
    std::memcpy(f.name, running->frameName, sizeof f.name);
    // The return point is kept as an offset in the named script, not as a live token position.
    f.offset = (int32_t)VMoffsetOfPos(VmNextToken);
    CallDepths[stack] = (depth < 0 ? 0 : depth) + 1;

    char script[kNameSize];
    std::snprintf(script, sizeof script, "%s", name);
    const int32_t slot = SCRload(-1, script);
    if (!slot) return;  // the frame stays and the context goes on after the command
    uint32_t attrs = 0;
    const int64_t offset = PAGEcodeOffset(slot, page, &attrs);
    if (offset < 0) return;  // a bound added: the page's offset does not lead to its IPageStart
    // An argument of -1 takes the page's own attributes; bits 12 to 15 become the page kind, so
    // 0x3001 gives 3.
    if (flags == -1) flags = (int32_t)attrs;
    VmRunningSlot = slot;
    FLOWnameRunningSlot(slot, SCRslot(slot));
    VmJumpTarget = VMposOfOffset((uint32_t)offset);
    VmStatus |= VS_JUMP;
    ReplayPageKind = (int32_t)(((uint32_t)flags >> 12) & 0xFu);
    VmModeFlags |= MF_REPLAY;
    ReplayContext = VmRunningContext;
    ReplayWindowId = windowId;
    ReplayTargetIndex = target;
    // Must follow the replay flag, context and target index, since the choice between tables 5 and
    // 3 tests them.
    PAGEreplayPalette();
    MsgKeyEnable &= ~0xCCu;
}
