// The statement terminator, the expression operators and the %-functions. Each reads
// its operands by the argument protocol and pushes exactly one result (";" none).
// Those without CF_NOFOLD also run at compile time to fold constants.
#pragma once
#include <cstdint>

struct VmToken;

// What the %-functions read of the input state. Zero until the input tick fills it.
struct VmInputView {
    int32_t mouseX, mouseY;
    uint8_t mouseBL, mouseBR;
    uint32_t padAll;  // held virtual-button mask
};
extern VmInputView VmInput;

// The comparison and bitwise operators, also done by the interpreter step itself.
inline int32_t VMle(int32_t a, int32_t b) { return a <= b; }
inline int32_t VMlt(int32_t a, int32_t b) { return a < b; }
inline int32_t VMge(int32_t a, int32_t b) { return a >= b; }
inline int32_t VMgt(int32_t a, int32_t b) { return a > b; }
inline int32_t VMeq(int32_t a, int32_t b) { return a == b; }
inline int32_t VMne(int32_t a, int32_t b) { return a != b; }
inline int32_t VMand(int32_t a, int32_t b) { return a & b; }
inline int32_t VMxor(int32_t a, int32_t b) { return a ^ b; }
inline int32_t VMor(int32_t a, int32_t b) { return a | b; }

void VMendStatement(VmToken* t);  // ";"
void VMopValue(VmToken* t);
void VMopAdd(VmToken* t);
void VMopBitNot(VmToken* t);
void VMopLogNot(VmToken* t);
void VMopNeg(VmToken* t);
void VMopLocalRef(VmToken* t);
void VMopGlobalRef(VmToken* t);
void VMopMul(VmToken* t);
void VMopDiv(VmToken* t);
void VMopMod(VmToken* t);
void VMopSub(VmToken* t);
void VMopShl(VmToken* t);
void VMopShr(VmToken* t);
void VMopLe(VmToken* t);
void VMopLt(VmToken* t);
void VMopGe(VmToken* t);
void VMopGt(VmToken* t);
void VMopEq(VmToken* t);
void VMopNe(VmToken* t);
void VMopAnd(VmToken* t);
void VMopXor(VmToken* t);
void VMopOr(VmToken* t);
void VMopLogAnd(VmToken* t);
void VMopLogOr(VmToken* t);
void VMopAssign(VmToken* t);
void VMfnMouseX(VmToken* t);
void VMfnMouseY(VmToken* t);
void VMfnMouseBL(VmToken* t);
void VMfnMouseBR(VmToken* t);
void VMfnRandom(VmToken* t);
void VMfnRandom2(VmToken* t);
void VMfnAInBox(VmToken* t);
void VMfnFileFlag(VmToken* t);
void VMfnPadAll(VmToken* t);
void VMfnBitMask(VmToken* t);
void VMfnSinMul(VmToken* t);
void VMfnCosMul(VmToken* t);
void VMfnAng(VmToken* t);
void VMfnDist(VmToken* t);
void VMfnSqrt(VmToken* t);
void VMfnBitShr(VmToken* t);

// The end-of-code sentinel: the main context holds there, a cell task ends.
void VMcodeEnd(VmToken* t);
// Set by the interpreter: ends the running cell task (removes it from the task list).
extern void (*VMendTaskHook)(int32_t context);
