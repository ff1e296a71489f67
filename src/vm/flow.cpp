/*
 * Moves script contexts between labels and files: jumps, calls and returns, reserved and forced
 * jumps, and label lookups. A label is resolved to a token position, where 0 means not found, and
 * the running context is redirected by setting VmRunningSlot, VmJumpTarget and the VS_JUMP status.
 * Each call stack belongs to a place in the task list, with one more for the main context, so
 * removing a task must shift the stacks too. Frames hold a script name and a code offset, and a
 * return looks both up again. Lookups come before changes, so a missing label leaves stack and
 * context alone.
 */
#include "vm/flow.h"
#include "base/appstate.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "platform/text.h"
#include "script/debug.h"
#include "vm/interp.h"
#include "script/lexer.h"
#include "vm/regs.h"
#include "script/scrcache.h"
#include "script/vmstack.h"

#include <cstdio>
#include <cstring>

// Indexed by FLOWstackOf, not by cell number. CallDepths holds the number of used frames in each
// stack and should be read through depthOf.
CallFrame CallStacks[kCallStacks][kCallDepth];
int32_t CallDepths[kCallStacks];
JumpReservation JumpReservations[kReservations];
ForceJumpSlot ForceJumpSlots[kForceJumpSlots];

namespace {
constexpr size_t kFrameName = sizeof(CallFrame::name);

// A depth as stored; one restored from a save may lie outside 0-32.
int32_t depthOf(int32_t stack) {
    int32_t d = CallDepths[stack];
    return d < 0 ? 0 : d > kCallDepth ? kCallDepth : d;
}

bool pushFrame(int32_t stack, const char* name, uint32_t offset) {
    int32_t d = depthOf(stack);
    size_t n = strnlen(name, kFrameName);
    // The name must fit with its terminator; a cut name would make the later return load a
    // different script or none.
    if (d >= kCallDepth || n >= kFrameName) return false;
    CallFrame& f = CallStacks[stack][d];
    std::memset(&f, 0, sizeof f);
    std::memcpy(f.name, name, n);
    f.offset = (int32_t)offset;
    CallDepths[stack] = d + 1;
    return true;
}

const char* givenNameOf(int32_t slot) {
    const ScriptSlot* s = SCRslot(slot);
    return s ? s->givenName : "";
}
const char* baseNameOf(int32_t slot) {
    const ScriptSlot* s = SCRslot(slot);
    return s ? s->baseName : "";
}

// The running context now runs slot from pos (status 0x100).
void enter(int32_t slot, uint32_t pos) {
    VmRunningSlot = slot;
    FLOWnameRunningSlot(slot, SCRslot(slot));
    VmJumpTarget = pos;
    VmStatus |= VS_JUMP;
}

bool endsWithGks(const char* s) {
    size_t n = std::strlen(s);
    return n >= 4 && CMPsameText(s + n - 4, ".gks", 4);
}

// The argument copy of CallSub and ExtCallSub: the remaining arguments into globals from base.
void copyArgs(VmToken* t) {
    // The preset holds when no base is given: three further arguments then land in globals 2100 to
    // 2102.
    int32_t base = 2100;
    VMargInt(t, &base);
    for (int32_t i = 0; VMargsLeft(t) && i < kGlobalVarCount; i++) {
        int32_t v = 0;
        VMargInt(t, &v);
        // Taken in 64 bits, so a base near the 32-bit limit cannot wrap round into a valid index.
        // Values outside the globals are read and dropped.
        int64_t n = (int64_t)base + i;
        if (n >= 0 && n < kGlobalVarCount) GlobalVars[n] = v;
    }
}

// ExtCall and ExtCallSub; overflow names the debug text of a full stack (null: Call's fault).
void extCall(const char* file, const char* label, const char* overflow) {
    const int32_t stack = FLOWstackOf(VmRunningContext);
    // Tested before anything is loaded. ExtCallSub passes a debug text and merely skips the call,
    // while ExtCall passes null and a full stack is fatal.
    if (depthOf(stack) >= kCallDepth) {
        if (overflow) {
            DBGprint(overflow, VmContextName[kMainContext]);
        } else {
            FLOWfault("Call stack over");
            VmStatus |= VS_FATAL;
        }
        return;
    }
    char caller[kNameSize];
    // The caller's name and resume offset are taken before another script is loaded, so the frame
    // does not depend on what the load does to the script cache.
    STRcopy(caller, sizeof caller, givenNameOf(VmRunningSlot));
    const uint32_t resume = VMoffsetOfPos(VmNextToken);
    char name[kNameSize];
    if (!FLOWscriptFile(file, name, sizeof name)) return;
    int32_t slot = 0;
    uint32_t pos = VMfindFileLabel(&slot, -1, name, label, 1);
    // The frame is pushed last, when the label is known to exist; a failed call must not leave a
    // frame behind.
    if (!pos || !pushFrame(stack, caller, resume)) return;
    VMsetContextName(VmRunningContext, name);
    enter(slot, pos);
}
}  // namespace

// A cell on the task list uses the stack of its place there. The main context, and a cell that is
// on no list, use the main stack.
int32_t FLOWstackOf(int32_t context) {
    int32_t p = context >= 0 && context < kCellCount ? VMtaskPosition(context) : -1;
    return p >= 0 && p < kMainCallStack ? p : kMainCallStack;
}

void FLOWclearStack(int32_t stack) {
    if (stack < 0 || stack >= kCallStacks) return;
    std::memset(CallStacks[stack], 0, sizeof CallStacks[stack]);
    CallDepths[stack] = 0;
}

void FLOWremoveStack(int32_t p, int32_t count) {
    // Keeps the main stack, which lies behind the task stacks, out of the shift.
    if (count > kMainCallStack) count = kMainCallStack;
    if (p < 0 || p >= count) return;
    // Removing 1 of 3 copies stack 2 over stack 1 and clears stack 2, matching the shift stopOne
    // makes in the task list.
    for (int32_t q = p; q + 1 < count; q++) {
        std::memcpy(CallStacks[q], CallStacks[q + 1], sizeof CallStacks[q]);
        CallDepths[q] = CallDepths[q + 1];
    }
    FLOWclearStack(count - 1);
}

JumpReservation* FLOWreservationOf(int32_t context) {
    for (JumpReservation& r : JumpReservations)
        if (r.kind != 0 && r.context == context) return &r;
    return nullptr;
}

void FLOWfault(const char* text) { PLTmessageBox(AppState.mainWindow, text, kWindowTitle, PLTMB_OK); }

void FLOWbackslashPath(char* path) {
    for (char* p = path; *p; p = SJISnext(p))
        if (*p == ':' || *p == '/') *p = '\\';
}

// Deliberately differs from the original, which appended ".gks" to every name, so that
// a name already ending in ".gks" failed to load.
bool FLOWscriptFile(const char* file, char* out, size_t cap) {
    STRcopy(out, cap, file);
    FLOWbackslashPath(out);
    if (!endsWithGks(out)) {
        size_t n = std::strlen(out);
        // Five bytes are the extension and its terminator.
        if (n + 5 > cap) return false;
        std::memcpy(out + n, ".gks", 5);
    }
    // A name that fits the caller's buffer may still be too long for a call frame, and the caller
    // is told so by false.
    return std::strlen(out) < kFrameName;
}

bool FLOWcallFileName(const char* file, char* out, size_t cap) {
    STRcopy(out, cap, file);
    char* dot = nullptr;
    // Walks by whole characters because the second byte of a Shift-JIS character can equal a
    // backslash. A separator forgets an earlier dot, so "v1.2\main" becomes "v1.2\main.gks", while
    // "main.txt" becomes "main.gks".
    for (char* p = out; *p; p = SJISnext(p)) {
        if (*p == '.') dot = p;
        else if (*p == '\\' || *p == ':') dot = nullptr;
    }
    if (dot) *dot = 0;
    FLOWbackslashPath(out);
    size_t n = std::strlen(out);
    if (n + 5 > cap) return false;
    std::memcpy(out + n, ".gks", 5);
    return n + 4 < kFrameName;
}

uint32_t VMfindLabel(int32_t slot, const char* label, int32_t report) {
    const ScriptSlot* s = SCRslot(slot);
    if (!s || !s->baseName[0]) {
        if (report) FLOWfault("Label src_buf not found.");
        return 0;
    }
    int64_t off = SCRlabelOffset(slot, label);
    // The label table gives an offset into the code, and the check turns one that names no token
    // into 0, the same answer as a missing label.
    uint32_t pos = off < 0 ? 0 : VMposOfCheckedOffset(slot, off);
    if (!pos && report) {
        char text[320];
        std::snprintf(text, sizeof text, "Label %s not found", label ? label : "");
        FLOWfault(text);
    }
    return pos;
}

// Resolves the next argument as a label of the running script and remembers the position for
// string constants. Other kinds of argument are looked up on each run because their text may
// change.
uint32_t FLOWlabelArg(VmToken* t, int32_t report) {
    VmToken arg{0, 0, OK_INT, 0};
    // Asked before the token is taken, since reading it uses the argument up.
    bool given = VMargsLeft(t);
    VMargToken(t, &arg);
    ScriptSlot* s = SCRslot(VmRunningSlot);
    uint32_t* cached = nullptr;
    if (s && given && arg.kind == OK_STRING && arg.value != kNone) {
        cached = SCRlabelCacheEntry(s, arg.value);
        // The key is stored as value + 1 so that a zeroed entry counts as empty even for a string
        // at value 0.
        if (cached[0] == arg.value + 1) return cached[1];
    }
    char label[256] = "";
    if (given) VMtokenText(arg, label, sizeof label);
    uint32_t pos = VMfindLabel(VmRunningSlot, label, report);
    // Failures are not remembered, so a missing label is reported on every run.
    if (cached && pos) {
        cached[0] = arg.value + 1;
        cached[1] = pos;
    }
    return pos;
}

uint32_t VMfindFileLabel(int32_t* outSlot, int32_t hint, const char* file, const char* label, int32_t report) {
    int32_t slot = SCRload(hint, file);
    if (!slot) {
        if (report) {
            char text[320];
            std::snprintf(text, sizeof text, "ExtLabel %s not found.", file);
            FLOWfault(text);
        }
        return 0;
    }
    uint32_t pos = VMfindLabel(slot, label, report);
    // The caller's slot is written on success alone and keeps its old value otherwise.
    if (pos && outSlot) *outSlot = slot;
    return pos;
}

// Deliberately differs: the lookup comes first, so that a missing script or label
// leaves the context as it was (the original left it wiped with no position).
uint32_t VMjumpToFileLabel(int32_t context, const char* file, const char* label) {
    CellRec* c = CELLget(context);
    if (!c || std::strlen(file) >= sizeof c->scriptName) return 0;
    int32_t slot = SCRload(-1, file);
    uint32_t pos = slot ? VMfindLabel(slot, label, 1) : 0;
    if (!pos) return 0;
    // The whole record is wiped, drawing values included, not just its script fields. The frames
    // on the context's call stack are not touched.
    std::memset(c, 0, sizeof *c);
    STRcopy(c->scriptName, sizeof c->scriptName, file);
    c->scriptSlot = slot;
    c->nextToken = pos;
    VMsetContextName(context, file);
    // For the running context the target is set but not VS_JUMP; WaitR and ExtJump raise that
    // status themselves after a nonzero result.
    if (context == VmRunningContext) {
        VmRunningSlot = slot;
        VmJumpTarget = pos;
    }
    return pos;
}

uint32_t VMcallFileLabel(int32_t context, const char* file, const char* label) {
    CellRec* c = CELLget(context);
    if (!c) return 0;
    const int32_t stack = FLOWstackOf(context);
    if (depthOf(stack) >= kCallDepth) return 0;
    char caller[kNameSize];
    STRcopy(caller, sizeof caller, givenNameOf(c->scriptSlot));
    const bool running = context == VmRunningContext;
    // The running context resumes at the token after the current command, while another one
    // resumes where its record says it would have gone on.
    const uint32_t resume = VMoffsetOfPos(running ? VmNextToken : c->nextToken);
    char name[kNameSize];
    if (!FLOWcallFileName(file, name, sizeof name)) return 0;
    int32_t slot = 0;
    uint32_t pos = VMfindFileLabel(&slot, -1, name, label, 1);
    if (!pos || !pushFrame(stack, caller, resume)) return 0;
    VMsetContextName(context, name);
    // The record gets the loaded script's base name, but the frame above keeps the caller's given
    // name, which FLOWreturn compares and loads by.
    STRcopy(c->scriptName, sizeof c->scriptName, baseNameOf(slot));
    c->scriptSlot = slot;
    if (running) {
        VmJumpTarget = pos;
        VmRunningSlot = slot;
    } else {
        c->nextToken = pos;
    }
    return pos;
}

void FLOWjumpTo(uint32_t pos) { enter(VmRunningSlot, pos); }

void FLOWserveForcedJumps() {
    for (ForceJumpSlot& f : ForceJumpSlots) {
        // An unused slot has mask 0 and can never match.
        if (!(f.mask & VmRequests)) continue;
        char script[sizeof f.script], label[sizeof f.label];
        std::memcpy(script, f.script, sizeof script);
        std::memcpy(label, f.label, sizeof label);
        // The copies are ended by force because the stored arrays may lack a terminator.
        script[sizeof script - 1] = label[sizeof label - 1] = 0;
        VMjumpToFileLabel(f.context, script, label);
        // The request bits are used up whether or not the jump succeeded. Of two slots sharing a
        // requested bit, the lower one is served.
        VmRequests &= ~f.mask;
    }
}

void FLOWcall(VmToken* t) {
    const int32_t stack = FLOWstackOf(VmRunningContext);
    if (depthOf(stack) >= kCallDepth) {
        FLOWfault("Call stack over");
        VmStatus |= VS_FATAL;
        return;
    }
    uint32_t pos = FLOWlabelArg(t, 1);
    // What is saved is the token after the call, so the return goes on behind it. CellTSet relies
    // on this to continue once its table is closed.
    if (pos && pushFrame(stack, givenNameOf(VmRunningSlot), VMoffsetOfPos(VmNextToken))) FLOWjumpTo(pos);
}

void FLOWreturn() {
    const int32_t stack = FLOWstackOf(VmRunningContext);
    const int32_t d = depthOf(stack);
    if (d <= 0) {
        FLOWfault("Call stack under");
        VmStatus |= VS_FATAL;
        return;
    }
    // The frame is popped before its script is looked up, so it is gone even when the script or
    // offset turns out to be bad.
    CallDepths[stack] = d - 1;
    CallFrame f = CallStacks[stack][d - 1];
    f.name[kFrameName - 1] = 0;  // frames come back from saves
    // A return into the running script needs no lookup in the cache.
    const ScriptSlot* running = SCRslot(VmRunningSlot);
    int32_t slot = running && std::strcmp(running->givenName, f.name) == 0 ? VmRunningSlot : SCRload(-1, f.name);
    // An offset that names no token of the script (a bad save) goes nowhere.
    uint32_t pos = slot ? VMposOfCheckedOffset(slot, f.offset) : 0;
    if (!pos) return;
    VMsetContextName(VmRunningContext, f.name);
    enter(slot, pos);
}

void Connect(VmToken* t) {
    char file[kNameSize] = "";
    VMargStr(t, file);
    FLOWbackslashPath(file);
    char name[kNameSize];
    if (!FLOWscriptFile(file, name, sizeof name)) return;
    int32_t slot = SCRload(-1, name);
    // No label name is passed, and a failure here is silent apart from what the load itself does.
    uint32_t pos = slot ? VMfindLabel(slot, nullptr, 0) : 0;
    CellRec* m = CELLget(kMainContext);
    if (!pos || !m) return;
    VMsetContextName(kMainContext, file);
    if (VmRunningContext == kMainContext) {
        enter(slot, pos);
        return;
    }
    // From a cell task: the main context moves, the task runs on.
    STRcopy(m->scriptName, sizeof m->scriptName, baseNameOf(slot));
    m->scriptSlot = slot;
    m->nextToken = pos;
    // Text the main context was still typing belongs to the place it has just left.
    m->pendingText = 0;
}

void Jump(VmToken* t) {
    if (uint32_t pos = FLOWlabelArg(t, 1)) FLOWjumpTo(pos);
}

void ExtJump(VmToken* t) {
    char file[kNameSize] = "", label[256] = "";
    VMargStr(VMargStr(t, file), label);
    if (VMjumpToFileLabel(VmRunningContext, file, label)) VmStatus |= VS_JUMP;
}

void ForceJump(VmToken* t) {
    int32_t mode = 0, slot = -1;
    VMargInt(VMargInt(t, &mode), &slot);
    if (slot < 0 || slot >= kForceJumpSlots) return;  // bound added: eight slots
    ForceJumpSlot& f = ForceJumpSlots[slot];
    // Mode 1 fills a slot, mode 0 raises its request bits for FLOWserveForcedJumps to act on
    // later, and other modes empty it.
    if (mode == 1) {
        ForceJumpSlot n{};
        VMargInt(t, &n.context);
        VMargStr(VMargStr(t, n.script), n.label);
        int32_t mask = 0;
        VMargInt(t, &mask);
        n.mask = (uint32_t)mask;
        for (int32_t& w : n.words) VMargInt(t, &w);
        // The context argument is read to keep the argument order, but a forced jump is sent to
        // the main context whatever it says.
        n.context = kMainContext;
        f = n;
    } else if (mode == 0) {
        VmRequests |= f.mask;
    } else {
        f = ForceJumpSlot{};
    }
}

void Call(VmToken* t) { FLOWcall(t); }

void ExtCall(VmToken* t) {
    char file[kNameSize] = "", label[256] = "";
    VMargStr(VMargStr(t, file), label);
    extCall(file, label, nullptr);
}

void Return(VmToken*) { FLOWreturn(); }

void ClrRet(VmToken*) {
    // Empties the stacks of the tasks as well as the main one. The frame contents stay, but the
    // depths no longer reach them.
    for (int32_t& d : CallDepths) d = 0;
}

void GetLabel(VmToken* t) {
    char label[256] = "";
    int32_t nameVar = -1, offVar = -1;
    VMargInt(VMargInt(VMargStr(t, label), &nameVar), &offVar);
    int64_t off = SCRlabelOffset(VmRunningSlot, label);
    // When the label is missing the offset variable gets -1 and the name variable keeps its old
    // text.
    if (off < 0) {
        if (offVar >= 0) VARset(offVar, -1);
        return;
    }
    if (nameVar >= 0) REGwriteText(nameVar, givenNameOf(VmRunningSlot));
    if (offVar >= 0) VARset(offVar, (int32_t)off);
}

void GetExtLabel(VmToken* t) {
    char file[kNameSize] = "", label[256] = "";
    int32_t offVar = -1;
    VMargInt(VMargStr(VMargStr(t, file), label), &offVar);
    int32_t slot = 0;
    // Asking loads the script if needed, but the running context stays where it is and no message
    // is shown.
    uint32_t pos = VMfindFileLabel(&slot, -1, file, label, 0);
    if (offVar >= 0) VARset(offVar, pos ? (int32_t)VMoffsetOfPos(pos) : -1);
}

void CallSub(VmToken* t) {
    // The label is read after the arguments are copied, from its own place.
    VmToken labelAt = *t;
    // flags counts the arguments already taken, so adding one steps over the label without reading
    // it.
    t->flags = (uint8_t)((int8_t)t->flags + 1);
    copyArgs(t);
    // Tested here because FLOWcall treats a full stack as fatal. The arguments have already been
    // copied into the globals by then.
    if (depthOf(FLOWstackOf(VmRunningContext)) >= kCallDepth) {
        DBGprint("CallSub stack overflow in [%s].\n", VmContextName[kMainContext]);
        return;
    }
    FLOWcall(&labelAt);
}

void ExtCallSub(VmToken* t) {
    char file[kNameSize] = "", label[256] = "";
    VMargStr(VMargStr(t, file), label);
    copyArgs(t);
    extCall(file, label, "ExtCallSub stack overflow in [%s].\n");
}

void CallPop(VmToken* t) {
    int32_t n = 1, depthVar = -1, nameVar = -1, offVar = -1;
    VMargInt(VMargInt(VMargInt(VMargInt(t, &n), &depthVar), &nameVar), &offVar);
    const int32_t stack = FLOWstackOf(VmRunningContext);
    int32_t d = depthOf(stack), frame = -1;
    // With depth 5, n = 2 drops to depth 3 and reports frame 3, the oldest one removed; n = -2
    // reports the same frame but leaves the depth at 5. With n = 0 only the depth is reported.
    // Nothing is jumped to.
    if (n > 0) {
        d = n >= d ? 0 : d - n;
        CallDepths[stack] = d;
        frame = d;
    } else if (n < 0) {
        frame = d + n < 0 ? 0 : d + n;
    }
    if (depthVar >= 0) VARset(depthVar, d);
    if (frame < 0 || frame >= kCallDepth) return;
    // Lowering the depth does not erase frames, so a popped one can still be read here.
    CallFrame f = CallStacks[stack][frame];
    f.name[kFrameName - 1] = 0;
    if (nameVar >= 0) REGwriteText(nameVar, f.name);
    if (offVar >= 0) VARset(offVar, f.offset);
}

void CallPush(VmToken* t) {
    char file[kNameSize] = "";
    int32_t offset = 0;
    VMargInt(VMargStr(t, file), &offset);
    char name[kNameSize];
    if (!FLOWscriptFile(file, name, sizeof name)) return;
    int32_t slot = SCRload(-1, name);
    if (!slot) return;
    // The pushed frame is where a later Return will go. Its offset is not checked now; FLOWreturn
    // does that when it uses the frame.
    if (!pushFrame(FLOWstackOf(VmRunningContext), givenNameOf(slot), (uint32_t)offset))
        DBGprint("CallPush stack overflow in [%s].\n", VmContextName[kMainContext]);
}

void ReserveJump(VmToken* t) {
    int32_t kind = 0, context = -1;
    char file[kNameSize] = "", label[256] = "";
    VMargStr(VMargStr(VMargInt(VMargInt(t, &kind), &context), file), label);
    if (context == -1) context = kMainContext;
    if (kind == 1 || kind == 2) {
        // An empty name is the reserving context's script at the time of the reservation.
        const char* name = file[0] ? file : VmContextName[VmRunningContext];
        if (std::strlen(name) >= sizeof(JumpReservation::script)) return;
        // A context holds one reservation at a time: a new one replaces the old, otherwise the
        // first free place is taken, and with none free the request is dropped. WaitR later takes
        // it, jumping for kind 1 and calling for kind 2.
        JumpReservation* r = FLOWreservationOf(context);
        for (int32_t i = 0; !r && i < kReservations; i++)
            if (JumpReservations[i].kind == 0) r = &JumpReservations[i];
        if (!r) return;
        *r = JumpReservation{};
        r->kind = kind;
        r->context = context;
        STRcopy(r->script, sizeof r->script, name);
        STRcopy(r->label, sizeof r->label, label);
    } else if (kind == 0) {
        for (JumpReservation& r : JumpReservations) {
            // Context -2 clears every reservation; any other value clears the one of that context
            // and stops.
            if (r.kind == 0 || (context != -2 && r.context != context)) continue;
            r = JumpReservation{};
            if (context != -2) break;
        }
    }
}

// Zero is the unused state throughout: depth 0, reservation kind 0 and mask 0.
void FLOWreset() {
    std::memset(CallStacks, 0, sizeof CallStacks);
    std::memset(CallDepths, 0, sizeof CallDepths);
    std::memset(JumpReservations, 0, sizeof JumpReservations);
    std::memset(ForceJumpSlots, 0, sizeof ForceJumpSlots);
}
