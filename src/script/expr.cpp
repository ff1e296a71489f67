/*
 * Computes the script's operators and %-functions: a handler reads operands through the VMarg
 * calls and pushes its result on the VM stack. Two-operand handlers go through one helper that
 * takes the arithmetic as a function, so reading order is settled in one place. Assignment also
 * stores into a variable, and the mouse and pad functions read VmInput. The statement end empties
 * the stack, while the end-of-code handler pushes nothing and steers the interpreter through
 * VmStatus bits.
 */
#include "script/expr.h"
#include "base/checked.h"
#include "files/fptrig.h"
#include "files/random.h"
#include "script/compiler.h"
#include "script/vars.h"
#include "script/vmstack.h"

#include <cmath>
#include <numbers>
#include <cstring>

VmInputView VmInput;
void (*VMendTaskHook)(int32_t context);

namespace {
// The start value 0 stands when VMargInt stores nothing.
int32_t arg1(VmToken* t) {
    int32_t a = 0;
    VMargInt(t, &a);
    return a;
}
void args2(VmToken* t, int32_t& a, int32_t& b) {
    a = b = 0;
    // The inner call runs first and returns where the next operand is read, so a is the left
    // operand and b the right.
    VMargInt(VMargInt(t, &a), &b);
}
template <typename F>
void binary(VmToken* t, F f) {
    int32_t a, b;
    args2(t, a, b);
    VMpushInt(t, f(a, b));
}
}  // namespace

void VMendStatement(VmToken*) {
    VmStackDepth = 0;
    // The emitter's first-unemitted index points into VmStack, so it has to return to 0 together
    // with the depth.
    CMPresetEmitter();
}

// "(" and unary "+": the first operand's value; a string literal stays itself.
void VMopValue(VmToken* t) {
    VmToken first{0, 0, OK_INT, 0};
    // The kind is looked up through a copy, which leaves *t untouched for arg1 below.
    VmToken probe = *t;
    VMargToken(&probe, &first);
    if (first.kind == OK_STRING) {
        VMpush(first);
        return;
    }
    VMpushInt(t, arg1(t));
}
void VMopAdd(VmToken* t) { binary(t, WRAPadd); }
void VMopBitNot(VmToken* t) { VMpushInt(t, ~arg1(t)); }
void VMopLogNot(VmToken* t) { VMpushInt(t, arg1(t) == 0); }
void VMopNeg(VmToken* t) { VMpushInt(t, WRAPneg(arg1(t))); }
void VMopLocalRef(VmToken* t) { VMpushLocalRef(t, arg1(t)); }
void VMopGlobalRef(VmToken* t) { VMpushVarRef(t, arg1(t)); }
void VMopMul(VmToken* t) { binary(t, WRAPmul); }
// Division by zero and INT_MIN / -1 give defined results instead of trapping.
void VMopDiv(VmToken* t) { binary(t, SAFEdiv); }
void VMopMod(VmToken* t) { binary(t, SAFEmod); }
void VMopSub(VmToken* t) { binary(t, WRAPsub); }
void VMopShl(VmToken* t) {
    // The mask keeps the count in 0..31, since C++ leaves larger shifts undefined: 1 shifted by 33
    // gives 2.
    binary(t, [](int32_t a, int32_t b) { return (int32_t)((uint32_t)a << (b & 31)); });
}
void VMopShr(VmToken* t) {
    // Keeps the sign: -8 by 1 gives -4, where VMfnBitShr gives 0x7FFFFFFC.
    binary(t, [](int32_t a, int32_t b) { return a >> (b & 31); });
}
void VMfnBitShr(VmToken* t) {
    binary(t, [](int32_t a, int32_t b) { return (int32_t)((uint32_t)a >> (b & 31)); });
}
void VMopLe(VmToken* t) { binary(t, VMle); }
void VMopLt(VmToken* t) { binary(t, VMlt); }
void VMopGe(VmToken* t) { binary(t, VMge); }
void VMopGt(VmToken* t) { binary(t, VMgt); }
void VMopEq(VmToken* t) { binary(t, VMeq); }
void VMopNe(VmToken* t) { binary(t, VMne); }
void VMopAnd(VmToken* t) { binary(t, VMand); }
void VMopXor(VmToken* t) { binary(t, VMxor); }
void VMopOr(VmToken* t) { binary(t, VMor); }
// Both operands are read before the test, so a left 0 does not skip the right one.
void VMopLogAnd(VmToken* t) { binary(t, [](int32_t a, int32_t b) { return (int32_t)(a != 0 && b != 0); }); }
void VMopLogOr(VmToken* t) { binary(t, [](int32_t a, int32_t b) { return (int32_t)(a != 0 || b != 0); }); }

void VMopAssign(VmToken* t) {
    VmToken ref{0, 0, 0, 0};
    int32_t v = 0;
    // The target is taken as a raw token, because its kind and index are needed rather than its
    // current value.
    VMargInt(VMargToken(t, &ref), &v);
    int32_t n = (int32_t)ref.value;
    float f = (float)v;
    int32_t fbits;
    // Float variables hold the bit pattern in an integer cell: assigning 1 stores 0x3F800000.
    std::memcpy(&fbits, &f, 4);
    switch (ref.kind) {
        case OK_VAR: VARset(n, v); break;
        case OK_VARFLOAT: VARset(n, fbits); break;
        case OK_LOCAL:
        case OK_LOCALFLOAT:
            // When LOCALptr gives null the store is dropped, but the value is still pushed.
            if (int32_t* p = LOCALptr(VmRunningContext, n)) *p = ref.kind == OK_LOCAL ? v : fbits;
            break;
        default: break;
    }
    // The integer goes on, not the float bits, so an outer assignment receives the same v.
    VMpushInt(t, v);
}

void VMfnMouseX(VmToken* t) { VMpushInt(t, VmInput.mouseX); }
void VMfnMouseY(VmToken* t) { VMpushInt(t, VmInput.mouseY); }
void VMfnMouseBL(VmToken* t) { VMpushInt(t, VmInput.mouseBL); }
void VMfnMouseBR(VmToken* t) { VMpushInt(t, VmInput.mouseBR); }
void VMfnPadAll(VmToken* t) { VMpushInt(t, (int32_t)VmInput.padAll); }
void VMfnFileFlag(VmToken* t) { VMpushInt(t, 0); }
void VMfnRandom(VmToken* t) { VMpushInt(t, (int32_t)RNDnext((uint32_t)arg1(t))); }
void VMfnRandom2(VmToken* t) { VMpushInt(t, (int32_t)RNDmtRandom((uint32_t)arg1(t))); }

void VMfnAInBox(VmToken* t) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    VMargInt(VMargInt(VMargInt(VMargInt(t, &x), &y), &w), &h);
    int64_t cx = VmInput.mouseX, cy = VmInput.mouseY;
    // The sums are 64-bit, so x + w cannot overflow. Right and bottom edges are outside: x 10 with
    // w 5 covers 10 to 14, and a width of 0 or less covers nothing.
    VMpushInt(t, (int32_t)(x <= cx && cx < (int64_t)x + w && y <= cy && cy < (int64_t)y + h));
}

void VMfnBitMask(VmToken* t) { binary(t, [](int32_t a, int32_t b) { return a & ~b; }); }
void VMfnSinMul(VmToken* t) {
    // Division rounds toward zero, where a shift by 16 would round down: a product of -1 gives 0.
    binary(t, [](int32_t a, int32_t r) { return WRAPmul(FIXsin(a), r) / 65536; });
}
void VMfnCosMul(VmToken* t) {
    binary(t, [](int32_t a, int32_t r) { return WRAPmul(FIXcos(a), r) / 65536; });
}
// Truncated toward zero. The original multiplied by 1 / pi rounded to single precision,
// just below the true value, which made a quarter turn 16383; dividing by pi in double
// keeps the truncation and makes the axes and diagonals exact (16384, 8192, ...).
void VMfnAng(VmToken* t) {
    // The script passes x first but atan2 wants y first. A half turn is 32768, so (-1, 0) gives
    // 32768 and (0, -1) gives -16384.
    binary(t, [](int32_t x, int32_t y) { return F2Itrunc(std::atan2((double)y, (double)x) * 32768.0 / std::numbers::pi); });
}
void VMfnDist(VmToken* t) {
    // Converting before multiplying keeps large squares from overflowing int32_t.
    binary(t, [](int32_t x, int32_t y) { return F2Itrunc(std::sqrt((double)x * x + (double)y * y)); });
}
void VMfnSqrt(VmToken* t) { VMpushInt(t, F2Itrunc(std::sqrt((double)arg1(t)))); }

void VMcodeEnd(VmToken*) {
    if (VmRunningContext == kMainContext) {
        VmStatus |= VS_REPEAT | VS_YIELD;  // hold here, tick after tick
        return;
    }
    // Without a hook only the removal is skipped; the task-end bit is set either way.
    if (VMendTaskHook) VMendTaskHook(VmRunningContext);
    VmStatus |= VS_TASKEND;
}
