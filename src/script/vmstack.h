// Tokens, the operand stack, local variables and the handler argument protocol:
// the one interface between the script engine and every command handler.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/vars.h"

// One 8-byte token: code token, stack entry and a handler's argument block alike.
struct VmToken {
    uint8_t flags;  // image: bit 0 value is a pool offset, bit 3 a source offset; handler copy: cursor
    uint8_t argc;   // command tokens: right operands; handler copy: all operands
    uint16_t kind;  // below 0x8000 a command index, else an OperandKind
    uint32_t value;
};
static_assert(sizeof(VmToken) == 8);
static_assert(offsetof(VmToken, flags) == 0 && offsetof(VmToken, argc) == 1);
static_assert(offsetof(VmToken, kind) == 2 && offsetof(VmToken, value) == 4);

enum OperandKind : uint16_t {
    OK_INT = 0x8000,
    OK_FLOAT = 0x8001,
    OK_STRING = 0x8002,  // value: offset into the pool of the running image
    OK_VAR = 0x8010,
    OK_VARFLOAT = 0x8011,
    OK_VARTEXT = 0x8012,
    OK_LOCAL = 0x8110,
    OK_LOCALFLOAT = 0x8111,
    OK_LOCALTEXT = 0x8112,
    OK_RESULT = 0x8020,  // compiler-only placeholder, never in code
};
enum TokenFlags : uint8_t { TF_POOL = 0x1, TF_SOURCE = 0x8 };
constexpr uint32_t kNone = 0xFFFFFFFFu;  // "no offset" in images

inline bool VMisOperand(const VmToken& t) { return t.kind >= 0x8000; }
// The operand kinds that may stand in an image.
bool VMvalidOperandKind(uint16_t kind);

constexpr int32_t kVmStackSize = 256;
extern VmToken VmStack[kVmStackSize];
extern int32_t VmStackDepth;

// Running-context words (set by the interpreter before each step).
extern int32_t VmRunningContext;  // 1500 main context, else the cell number
extern int32_t VmRunningSlot;     // ScriptSlot number of the running script
extern uint32_t VmStatus;         // cleared before each command, ORed into by handlers
enum VmStatusBits : uint32_t {
    VS_YIELD = 0x001, VS_TASKEND = 0x040, VS_FATAL = 0x080, VS_JUMP = 0x100, VS_REPEAT = 0x200,
};

// The string pool that string operands refer to: the running image's, or the
// compiler's while it folds constants.
struct VmPool {
    const char* base;
    uint32_t size;  // base[size] is always a NUL
};
extern VmPool VmActivePool;
// The text at a pool offset; "" for none or an offset outside the pool.
const char* VMpoolText(uint32_t offset);

// Argument readers: read the entry at depth + cursor and advance the cursor. Past the
// supplied arguments they return at once and leave the destination as it was.
inline VmToken* VMargInt(VmToken* t, int32_t* out);
VmToken* VMargStr(VmToken* t, char* out, size_t cap);  // cut at a character boundary
template <size_t N>
VmToken* VMargStr(VmToken* t, char (&out)[N]) {
    return VMargStr(t, out, N);
}
VmToken* VMargToken(VmToken* t, VmToken* out);
// What the readers make of one stack entry: false (and out unchanged) for a kind that
// gives no value of that sort.
bool VMtokenInt(const VmToken& e, int32_t* out);
bool VMtokenText(const VmToken& e, char* out, size_t cap);
VmToken* VMpushInt(VmToken* t, int32_t value);
VmToken* VMpushVarRef(VmToken* t, int32_t n);
VmToken* VMpushLocalRef(VmToken* t, int32_t n);
void VMpush(const VmToken& entry);  // dropped at 256

// The text in register n: from byte 4n of GlobalVars, cut at the array's end.
void VMregisterText(int32_t n, char* out, size_t cap);

// Runs a command token's handler by the protocol: copy, cursor 0, argc plus the
// record's left operands, stack lowered by that count. Absent handlers do nothing.
void VMdispatch(const VmToken& command);
// The protocol's call itself, for a handler already looked up (the interpreter step's).
inline void VMcallHandler(void (*handler)(VmToken*), int32_t leftOperands, const VmToken& command) {
    VmToken copy = command;
    copy.flags = 0;
    copy.argc = (uint8_t)(int8_t)((int8_t)command.argc + leftOperands);
    VmStackDepth -= (int8_t)copy.argc;
    // A repeat can find fewer entries than its count; reads then start at the bottom.
    if (VmStackDepth < 0) VmStackDepth = 0;
    if (VmStackDepth > kVmStackSize) VmStackDepth = kVmStackSize;
    handler(&copy);
}

// target op operand (RegOp codes 0-4, 16-20, 34, 35); *known false for other codes.
int32_t REGapplyOp(uint32_t code, int32_t target, int32_t operand, bool* known);

void VMresetStack();  // stack and running-context words to their start

// The next integer argument, or preset when none is left.
inline int32_t VMargIntOr(VmToken* t, int32_t preset = 0) {
    VMargInt(t, &preset);
    return preset;
}
// Whether the handler's token has arguments it has not read yet.
inline bool VMargsLeft(const VmToken* t) { return (int8_t)t->flags < (int8_t)t->argc; }

// The integer reader is the interpreter's hottest path: literals and global variables
// are read here, every other kind by VMtokenInt.
inline VmToken* VMargInt(VmToken* t, int32_t* out) {
    const int8_t cursor = (int8_t)t->flags;
    if (cursor >= (int8_t)t->argc) return t;
    t->flags = (uint8_t)(cursor + 1);
    const int32_t i = VmStackDepth + cursor;
    if (i < 0 || i >= kVmStackSize || !out) return t;
    const VmToken& e = VmStack[i];
    if (e.kind == OK_INT) *out = (int32_t)e.value;
    else if (e.kind == OK_VAR && e.value < (uint32_t)kGlobalVarCount) *out = GlobalVars[e.value];
    else VMtokenInt(e, out);
    return t;
}
