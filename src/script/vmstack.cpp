/*
 * Implements the operand stack and the argument protocol of command handlers. VMdispatch looks up
 * a command's record, and VMcallHandler lowers the stack depth past the operands, so the readers
 * find them at depth plus cursor. Handlers push results at that same depth, so they must read
 * their arguments before pushing. Operand decoding depends on the running context for locals and
 * on the active pool for strings.
 */
#include "script/vmstack.h"
#include "base/checked.h"
#include "platform/text.h"
#include "script/cmdtable.h"
#include "script/vars.h"

#include <cstring>

VmToken VmStack[kVmStackSize];
int32_t VmStackDepth;
int32_t VmRunningContext = kMainContext;
int32_t VmRunningSlot;
uint32_t VmStatus;
VmPool VmActivePool = {"", 0};

bool VMvalidOperandKind(uint16_t kind) {
    switch (kind) {
        case OK_INT: case OK_FLOAT: case OK_STRING: case OK_VAR: case OK_VARFLOAT: case OK_VARTEXT:
        case OK_LOCAL: case OK_LOCALFLOAT: case OK_LOCALTEXT:
            return true;
        default:
            return false;
    }
}

const char* VMpoolText(uint32_t offset) {
    if (!VmActivePool.base || offset >= VmActivePool.size) return "";
    return VmActivePool.base + offset;
}

namespace {
// The stack entry of the next argument, or null when none is left or it lies outside
// the stack. The cursor advances whenever an argument was due.
const VmToken* nextArg(VmToken* t) {
    // Both bytes count as signed: an argc of 0xFF is -1, so no argument is due.
    int8_t cursor = (int8_t)t->flags, argc = (int8_t)t->argc;
    if (cursor >= argc) return nullptr;
    t->flags = (uint8_t)(cursor + 1);
    // With depth 10 and three operands, the call lowers the depth to 7 and cursors 0 to 2 read
    // entries 7 to 9.
    int32_t i = VmStackDepth + cursor;
    if (i < 0 || i >= kVmStackSize) return nullptr;
    return &VmStack[i];
}

// Takes the word's bits as a float: 0x3FC00000 is converted from 1.5, not from the integer
// 1069547520.
int32_t floatBits(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return F2Itrunc((double)f);
}
int32_t localValue(int32_t n) {
    const int32_t* p = LOCALptr(VmRunningContext, n);
    return p ? *p : 0;
}

// STRcopy for a source of at most srcMax bytes (a register near the end of the variables).
void copyBounded(char* out, size_t cap, const char* src, size_t srcMax) {
    if (!cap) return;
    size_t n = 0;
    while (n < srcMax && src[n]) {
        size_t step = (SJISisLead((uint8_t)src[n]) && n + 1 < srcMax && src[n + 1]) ? 2 : 1;
        // One byte is kept for the NUL, and a pair is taken whole or not at all. With cap 4, two
        // double-byte characters give n = 2, then 2 + 2 exceeds 3 and the second is dropped.
        if (n + step > cap - 1) break;
        n += step;
    }
    std::memcpy(out, src, n);
    out[n] = 0;
}
}  // namespace

void VMregisterText(int32_t n, char* out, size_t cap) {
    if (!cap) return;
    if (!VARvalid(n)) {
        out[0] = 0;
        return;
    }
    const char* base = reinterpret_cast<const char*>(GlobalVars);
    size_t start = (size_t)n * 4, total = sizeof(int32_t) * kGlobalVarCount;
    // Register 4999 starts at byte 19996 of 20000, so at most 4 bytes are read even without a NUL.
    copyBounded(out, cap, base + start, total - start);
}

bool VMtokenInt(const VmToken& e, int32_t* out) {
    int32_t v = (int32_t)e.value;
    switch (e.kind) {
        case OK_INT: *out = v; return true;
        case OK_FLOAT: *out = floatBits(v); return true;
        case OK_VAR: *out = VARget(v); return true;
        case OK_VARFLOAT: *out = floatBits(VARget(v)); return true;
        case OK_LOCAL: *out = localValue(v); return true;
        case OK_LOCALFLOAT: *out = floatBits(localValue(v)); return true;
        default: return false;  // a string keeps the default
    }
}

// Numeric kinds name a register rather than being formatted as digits. OK_INT 7 copies the text
// from byte 28 of GlobalVars, while OK_VAR 7 first reads variable 7 and uses its value as the
// register number.
bool VMtokenText(const VmToken& e, char* out, size_t cap) {
    int32_t v = (int32_t)e.value;
    switch (e.kind) {
        case OK_STRING: {
            STRcopy(out, cap, e.value == kNone ? "" : VMpoolText(e.value));
            return true;
        }
        case OK_INT: VMregisterText(v, out, cap); return true;
        case OK_FLOAT: VMregisterText(floatBits(v), out, cap); return true;
        case OK_VAR: VMregisterText(VARget(v), out, cap); return true;
        case OK_VARFLOAT: VMregisterText(floatBits(VARget(v)), out, cap); return true;
        case OK_LOCAL: VMregisterText(localValue(v), out, cap); return true;
        case OK_LOCALFLOAT: VMregisterText(floatBits(localValue(v)), out, cap); return true;
        default: return false;
    }
}

VmToken* VMargStr(VmToken* t, char* out, size_t cap) {
    const VmToken* e = nextArg(t);
    // A kind without text leaves out unchanged, so a caller's preset survives although the
    // argument is consumed.
    if (e && out && cap) VMtokenText(*e, out, cap);
    return t;
}

VmToken* VMargToken(VmToken* t, VmToken* out) {
    const VmToken* e = nextArg(t);
    if (e && out) *out = *e;
    return t;
}

void VMpush(const VmToken& entry) {
    if (VmStackDepth < 0) VmStackDepth = 0;
    if (VmStackDepth >= kVmStackSize) return;
    VmStack[VmStackDepth++] = entry;
}
VmToken* VMpushInt(VmToken* t, int32_t value) {
    VMpush({0, 0, OK_INT, (uint32_t)value});
    return t;
}
VmToken* VMpushVarRef(VmToken* t, int32_t n) {
    VMpush({0, 0, OK_VAR, (uint32_t)n});
    return t;
}
VmToken* VMpushLocalRef(VmToken* t, int32_t n) {
    VMpush({0, 0, OK_LOCAL, (uint32_t)n});
    return t;
}

void VMdispatch(const VmToken& command) {
    const CmdRec* rec = CMDrec(command.kind);
    // Without a handler the operands stay on the stack, since only VMcallHandler lowers the depth.
    if (rec && rec->handler) VMcallHandler(rec->handler, rec->leftOperands, command);
}

int32_t REGapplyOp(uint32_t code, int32_t target, int32_t operand, bool* known) {
    if (known) *known = true;
    switch (code) {
        case 0: return operand;
        case 1: return target | operand;
        case 2: return target & ~operand;
        case 3: return target & operand;
        case 4: return target ^ operand;
        case 16: return WRAPadd(target, operand);
        case 17: return WRAPsub(target, operand);
        case 18: case 34: return WRAPmul(target, operand);
        case 19: return SAFEdiv(target, operand);
        case 20: return SAFEmod(target, operand);
        // Divides the same bits as unsigned: a target of -2 goes in as 4294967294.
        case 35: return (int32_t)SAFEudiv((uint32_t)target, (uint32_t)operand);
        default:
            if (known) *known = false;
            // An unknown code hands back the target, so storing the result without checking known
            // changes nothing.
            return target;
    }
}

void VMresetStack() {
    std::memset(VmStack, 0, sizeof VmStack);
    VmStackDepth = 0;
    VmRunningContext = kMainContext;
    VmRunningSlot = 0;
    VmStatus = 0;
    // With size 0 every pool offset reads as empty text until another pool is made active.
    VmActivePool = {"", 0};
}
