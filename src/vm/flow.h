// Labels, jumps and call stacks: moving a context within its script, into another
// script file and back, jump reservations (taken up by WaitR) and forced jumps
// (served by the scheduler at the start of a tick).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/cell.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vmstack.h"

// One return frame: the calling script's name as its slot was given it, and the byte
// offset from that script's code start of the token where execution resumes.
struct CallFrame {
    char name[32];
    int32_t offset;
};
static_assert(sizeof(CallFrame) == 36);
static_assert(offsetof(CallFrame, offset) == 32);

constexpr int32_t kCallStacks = 51;  // one per task-list position, 50 = main context
constexpr int32_t kCallDepth = 32;
constexpr int32_t kMainCallStack = 50;
// Both blocks travel verbatim in saved states.
extern CallFrame CallStacks[kCallStacks][kCallDepth];
extern int32_t CallDepths[kCallStacks];
static_assert(sizeof(CallStacks) == 58752);
static_assert(sizeof(CallDepths) == 204);

int32_t FLOWstackOf(int32_t context);  // its task-list position, else 50
void FLOWclearStack(int32_t stack);
// The stacks above position p move down by one (a task left the list; count = entries before).
void FLOWremoveStack(int32_t p, int32_t count);

struct JumpReservation {
    int32_t kind;  // 0 none, 1 jump, 2 call
    int32_t context;
    char script[32];
    char label[256];
};
constexpr int32_t kReservations = 51;
extern JumpReservation JumpReservations[kReservations];
// The reservation of the context (kind 1 or 2), null when there is none.
JumpReservation* FLOWreservationOf(int32_t context);

struct ForceJumpSlot {
    int32_t context;  // always the main context
    uint32_t mask;    // trigger bits of VmRequests
    int32_t words[9];  // stored, never used
    char script[260];
    char label[256];
};
constexpr int32_t kForceJumpSlots = 8;
extern ForceJumpSlot ForceJumpSlots[kForceJumpSlots];
void FLOWserveForcedJumps();  // the scheduler's start of a tick

// Label lookup in a loaded slot: the code position (0 when missing, with a message
// box when report is set). A null label: the first label, or the code start.
uint32_t VMfindLabel(int32_t slot, const char* label, int32_t report);
// Loads file into the cache, then finds the label there; *outSlot receives the slot.
uint32_t VMfindFileLabel(int32_t* outSlot, int32_t hint, const char* file, const char* label, int32_t report);
// Reads a label argument and finds it in the running script as VMfindLabel does; a
// string literal's result is remembered in the slot, as labels never move.
uint32_t FLOWlabelArg(VmToken* t, int32_t report);

// Moves a context into another script at a label (its record is zero-filled first).
// The position; 0 when the script or the label is missing, and the context unchanged.
uint32_t VMjumpToFileLabel(int32_t context, const char* file, const char* label);
// Calls into another script for a context; 0 (nothing done) at 32 frames or when the
// script or the label is missing.
uint32_t VMcallFileLabel(int32_t context, const char* file, const char* label);

// File names of the file commands: ':' and '/' become backslashes, then ".gks" is
// appended unless the name already ends in it. False when the result does not fit a
// frame (names must be shorter than 32 bytes).
bool FLOWscriptFile(const char* file, char* out, size_t cap);
// The name of a call or task started in another script: the extension cut (the last
// '.' after the last '\' or ':'), ':' and '/' turned into backslashes, ".gks" appended.
// False when it does not fit a frame.
bool FLOWcallFileName(const char* file, char* out, size_t cap);
// Turns ':' and '/' into backslashes, by whole characters.
void FLOWbackslashPath(char* path);

// The shared parts of Call and Return (CellTSet and CellI use them too). Call reads
// the label argument, pushes a frame for the token after the running command and
// jumps to the label.
void FLOWcall(VmToken* t);
void FLOWreturn();

// Shows a script fault on the main window, titled with the window title.
void FLOWfault(const char* text);

void Connect(VmToken* t);
void Jump(VmToken* t);
void ExtJump(VmToken* t);
void ForceJump(VmToken* t);
void Call(VmToken* t);
void ExtCall(VmToken* t);
void Return(VmToken* t);
void ClrRet(VmToken* t);
void GetLabel(VmToken* t);
void GetExtLabel(VmToken* t);
void CallSub(VmToken* t);
void ExtCallSub(VmToken* t);
void CallPop(VmToken* t);
void CallPush(VmToken* t);
void ReserveJump(VmToken* t);

// Jumps the running context to a position of its running script (status 0x100).
void FLOWjumpTo(uint32_t pos);

void FLOWreset();

// In line, for the interpreter step, which does Jump, If, Call and Return itself when
// the label is already remembered (s is the running slot; the caller moves the position).

// The running context's record names the slot it runs in (s: that slot, or null).
inline void FLOWnameRunningSlot(int32_t slot, const ScriptSlot* s) {
    if (CellRec* c = VmRunningRec) {
        if (s) std::memcpy(c->scriptName, s->recordName, sizeof c->scriptName);
        else c->scriptName[0] = 0;
        c->scriptSlot = slot;
    }
}

// Whether two names hold the same first 32 bytes; lastByte false leaves byte 31 of a
// out (it is cut when a frame's name is read, and b's is 0).
inline bool FLOWsameName32(const char* a, const char* b, bool lastByte = true) {
    auto diff = [a, b](size_t at) {
        uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        return x ^ y;
    };
    const uint64_t last = lastByte ? ~0ull : ~0ull >> 8;  // little-endian: byte 31 is the top one
    return (diff(0) | diff(8) | diff(16) | (diff(24) & last)) == 0;
}

// FLOWstackOf of the running context.
inline int32_t FLOWrunningStack() {
    return VmRunningContext == kMainContext ? kMainCallStack : FLOWstackOf(VmRunningContext);
}

// What FLOWcall does once its label is known, for a caller whose name fits a frame;
// false (nothing done) otherwise.
inline bool FLOWquickCall(const ScriptSlot* s, uint32_t resume) {
    const int32_t stack = FLOWrunningStack();
    const int32_t d = CallDepths[stack];
    if (d < 0 || d >= kCallDepth || !s->frameNameFits) return false;
    CallFrame& f = CallStacks[stack][d];
    std::memcpy(f.name, s->frameName, sizeof f.name);
    f.offset = (int32_t)VMoffsetOfPos(resume);
    CallDepths[stack] = d + 1;
    FLOWnameRunningSlot(VmRunningSlot, s);
    return true;
}

// What FLOWreturn does when the frame names the running script, compared by its padded
// bytes: the position returned to. 0 (nothing done) for any other frame.
[[gnu::always_inline]] inline uint32_t FLOWquickReturn(const ScriptSlot* s) {
    const int32_t stack = FLOWrunningStack();
    const int32_t d = CallDepths[stack];
    if (d <= 0 || d > kCallDepth || !s->frameNameFits) return 0;
    const CallFrame& f = CallStacks[stack][d - 1];
    if (!FLOWsameName32(f.name, s->frameName, false)) return 0;
    const int32_t off = f.offset;
    if (!VMoffsetInCode(s, off)) return 0;
    CallDepths[stack] = d - 1;
    const int32_t context = VmRunningContext;
    if (context >= 0 && context < kContextCount && !FLOWsameName32(VmContextName[context], s->frameName))
        VMsetContextName(context, s->frameName);
    FLOWnameRunningSlot(VmRunningSlot, s);
    return VMposOfOffset((uint32_t)off);
}
