/*
 * Compares the tokens ahead of each position with a fixed set of patterns and records the shape
 * found, if one starts there. Tokens inside a longer shape are tried too, so code entered in the
 * middle of one, or run token by token, still has its own entry at the next position.
 */
#include "script/quick.h"
#include "script/cmdtable.h"

QuickBinary QKbinaryOf(uint16_t kind) {
    switch (kind) {
        case CMD_INDEX: case 19: return QB_ADD;
        case 20: return QB_SUB;
        case 16: return QB_MUL;
        case 23: return QB_LE;
        case 24: return QB_LT;
        case 25: return QB_GE;
        case 26: return QB_GT;
        case 27: return QB_EQ;
        case 28: return QB_NE;
        case 29: return QB_AND;
        case 30: return QB_XOR;
        case 31: return QB_OR;
        default: return QB_NONE;
    }
}

namespace {
bool isValue(const VmToken& t) { return t.kind == OK_INT || t.kind == OK_VAR; }
bool isCommand(const VmToken& t, uint16_t kind, uint8_t argc) { return t.kind == kind && t.argc == argc; }
// An operator's argc counts left operands, so 1 means two values. QB_NONE is 0, which lets the
// result serve as a condition below.
QuickBinary binaryAt(const VmToken& t) { return t.argc == 1 ? QKbinaryOf(t.kind) : QB_NONE; }
}  // namespace

std::vector<QuickStep> QKdecode(const VmToken* code, uint32_t n) {
    std::vector<QuickStep> q(n, QuickStep{QS_NONE, QB_NONE, 0, 0, 0});
    // The token at i + k, or a statement end's opposite past the code.
    const VmToken none{0, 0, 0xFFFF, 0};
    for (uint32_t i = 0; i < n; i++) {
        auto at = [&](uint32_t k) -> const VmToken& { return i + k < n ? code[i + k] : none; };
        QuickStep& e = q[i];
        const VmToken& t = code[i];
        if (t.kind == CMD_END) {
            e = {QS_END, QB_NONE, 1, 0, 0};
        } else if (isCommand(t, CMD_RETURN, 0)) {
            e = {QS_RETURN, QB_NONE, 1, 0, 0};
        } else if (t.kind == OK_STRING && isCommand(at(1), CMD_JUMP, 1)) {
            e = {QS_JUMP, QB_NONE, 2, 0, 0};
        } else if (t.kind == OK_STRING && isCommand(at(1), CMD_CALL, 1)) {
            e = {QS_CALL, QB_NONE, 2, 0, 0};
        } else if (t.kind == OK_VAR && isValue(at(1)) && isCommand(at(2), CMD_ASSIGN, 1) && at(3).kind == CMD_END) {
            // An assignment leaves its value on the stack, so the shape is taken only when the
            // statement end that drops it follows at once.
            e = {QS_SET, QB_NONE, 4, 0, 0};
        } else if (t.kind == OK_VAR && isValue(at(1)) && isValue(at(2)) && binaryAt(at(3)) &&
                   isCommand(at(4), CMD_ASSIGN, 1) && at(5).kind == CMD_END) {
            e = {QS_SETOP, binaryAt(at(3)), 6, 0, 0};
        } else if (isValue(t) && at(1).kind == OK_STRING && isCommand(at(2), CMD_IF, 2)) {
            // The end after an If stays out of the length because it is run only when the jump is
            // not taken: "x L If ;" has length 3 and endAfter 1.
            e = {QS_IF, QB_NONE, 3, at(3).kind == CMD_END, 0};
        } else if (isValue(t) && isValue(at(1)) && binaryAt(at(2)) && at(3).kind == OK_STRING &&
                   isCommand(at(4), CMD_IF, 2)) {
            e = {QS_IFOP, binaryAt(at(2)), 5, at(5).kind == CMD_END, 0};
        }
    }
    return q;
}
