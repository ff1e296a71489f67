#include "vm/blocks.h"
#include "base/frameclock.h"
#include "base/checked.h"
#include "files/fileapi.h"
#include "graphics/cell.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vmstack.h"

int32_t VmSwitchValue;

namespace {
const std::vector<BlockEntry>* runningBlocks() {
    const ScriptSlot* s = SCRslot(VmRunningSlot);
    return s ? &s->blocks : nullptr;
}

// Continues at the code of entry e (an entry that names no code does nothing).
void jumpToEntry(const BlockEntry& e) {
    if (e.code == kNone) return;
    if (uint32_t pos = VMposOfCheckedOffset(VmRunningSlot, e.code)) FLOWjumpTo(pos);
}

// The first entry from index `from` on whose kind is in `kinds` and whose depth is depth.
void jumpForward(int32_t from, int16_t depth, uint32_t kinds) {
    const std::vector<BlockEntry>* b = runningBlocks();
    if (!b || from < 0) return;
    for (size_t i = (size_t)from; i < b->size(); i++)
        if ((*b)[i].depth == depth && ((*b)[i].kind & kinds)) return jumpToEntry((*b)[i]);
}

// The depth of entry i, false when the index names no entry.
bool depthOf(int32_t i, int16_t* depth) {
    const std::vector<BlockEntry>* b = runningBlocks();
    if (!b || i < 0 || (size_t)i >= b->size()) return false;
    *depth = (*b)[(size_t)i].depth;
    return true;
}

int32_t readInt(VmToken* t, int32_t preset = 0) {
    int32_t v = preset;
    VMargInt(t, &v);
    return v;
}

void jumpToLabel(const char* label) {
    if (uint32_t pos = VMfindLabel(VmRunningSlot, label, 1)) FLOWjumpTo(pos);
}
}  // namespace

bool VMtimerStep(int32_t* timer, int32_t frames) {
    if (frames < 0) {
        *timer = 0;
        return false;
    }
    if (*timer <= 0) *timer = WRAPmul(kTickUnits, frames);
    else *timer -= kTickUnits;
    return *timer > 0;
}

void Wait(VmToken* t) {
    int32_t n = readInt(t);
    if (VMreplayGuard() || !VmRunningRec) return;
    if (VMtimerStep(&VmRunningRec->waitTimer, n)) VmStatus |= VS_REPEAT | VS_YIELD;
}

void WaitR(VmToken* t) {
    int32_t n = readInt(t);
    if (VMreplayGuard() || !VmRunningRec) return;
    if (JumpReservation* r = FLOWreservationOf(VmRunningContext)) {
        JumpReservation taken = *r;
        *r = JumpReservation{};
        uint32_t pos = taken.kind == 1 ? VMjumpToFileLabel(VmRunningContext, taken.script, taken.label)
                                       : VMcallFileLabel(VmRunningContext, taken.script, taken.label);
        if (pos) VmStatus |= VS_JUMP;
        return;
    }
    if (VMtimerStep(&VmRunningRec->waitTimer, n)) VmStatus |= VS_REPEAT | VS_YIELD;
}

void If(VmToken* t) {
    if (readInt(t) == 0) return;
    if (uint32_t pos = FLOWlabelArg(t, 1)) FLOWjumpTo(pos);
}

void On(VmToken* t) {
    int32_t n = readInt(t, -1);
    if (n < 0) return;
    char label[256] = "";
    for (int32_t i = 0; i <= n; i++) {
        if ((int8_t)t->flags >= (int8_t)t->argc) return;  // no such argument
        label[0] = 0;
        VMargStr(t, label);
    }
    if (label[0]) jumpToLabel(label);
}

void If2(VmToken* t) {
    int32_t block = readInt(t, -1), cond = readInt(t);
    int16_t depth;
    if (cond == 0 && depthOf(block, &depth)) jumpForward(block + 1, depth, BK_ELSE | BK_ENDIF);
}

void Else(VmToken* t) {
    int32_t block = readInt(t, -1);
    int16_t depth;
    if (depthOf(block, &depth)) jumpForward(block + 1, depth, BK_ENDIF);
}

void Switch(VmToken* t) {
    int32_t block = readInt(t, -1);
    VmSwitchValue = readInt(t);
    int16_t depth;
    if (depthOf(block, &depth)) jumpForward(block + 1, depth, BK_CASE | BK_ENDSWITCH);
}

void Case(VmToken* t) {
    int32_t block = readInt(t, -1), value = readInt(t);
    int16_t depth;
    if (value != VmSwitchValue && depthOf(block, &depth)) jumpForward(block + 1, depth, BK_CASE | BK_ENDSWITCH);
}

void Continue(VmToken* t) {
    int32_t block = readInt(t, -1);
    int16_t depth;
    const std::vector<BlockEntry>* b = runningBlocks();
    if (!b || !depthOf(block, &depth)) return;
    for (int32_t i = block - 1; i >= 0; i--)
        if ((*b)[(size_t)i].depth == depth && ((*b)[(size_t)i].kind & (BK_IF2 | BK_SWITCH)))
            return jumpToEntry((*b)[(size_t)i]);
}

// The search includes the entry Break carries: a Break just before its own EndIf or
// EndSwitch leaves that block, not a later one of the same depth.
void Break(VmToken* t) {
    int32_t block = readInt(t, -1);
    int16_t depth;
    if (depthOf(block, &depth)) jumpForward(block, depth, BK_ENDIF | BK_ENDSWITCH);
}

void Loop(VmToken* t) {
    int32_t count = readInt(t);
    CellRec* c = VmRunningRec;
    if (!c) return;
    if (count < 0) {
        c->loopCount = 0;
        return;
    }
    uint32_t pos = FLOWlabelArg(t, 1);
    if (!pos) return;
    int32_t offset = (int32_t)VMoffsetOfPos(pos);
    // loopLabel keeps its saved encoding (0 = none), so a label at offset 0 with no
    // passes left counts as not yet remembered: otherwise such a loop never looped.
    if (offset != c->loopLabel || (offset == 0 && c->loopCount == 0)) {
        c->loopLabel = offset;
        c->loopCount = count;
    }
    if (c->loopCount > 0) c->loopCount--;
    if (c->loopCount > 0) FLOWjumpTo(pos);
    else c->loopLabel = 0;
}

void SkipReset(VmToken*) {
    if (!VMreplayGuard()) FCLKrestart();
}

void FileExist(VmToken* t) {
    int32_t var = -1, mode = 0;
    char category[64] = "", name[260] = "";
    VMargStr(VMargStr(VMargInt(VMargInt(t, &var), &mode), category), name);
    if (VMreplayGuard() || !VARvalid(var)) return;
    char path[260];
    uint32_t flags = 0;
    bool found = FILEresolve(path, sizeof path, &flags, name, category, 0x1010100) != 0;
    GlobalVars[var] = mode == 1 ? (found ? (int32_t)flags : 0) : (found ? 1 : 0);
}
