// The decoded form of a script's code: for each token, the statement shape that starts
// there when it is one of the commonest ones, with its operands picked out, so that the
// interpreter step runs the whole shape at once. Made once when an image is installed;
// the tokens stay the source of truth, and a shape whose operands turn out to need more
// than the step does itself (a variable number past the array, a label not remembered
// yet, a stack near its top, a budget nearly spent) is run token by token instead.
#pragma once
#include <cstdint>
#include <vector>

#include "base/checked.h"
#include "script/expr.h"
#include "script/vmstack.h"

// The binary operators the step does itself: "[" (an addition) and "+", "-", "*", the
// comparisons and the bit operators, one left operand each.
enum QuickBinary : uint8_t { QB_NONE, QB_ADD, QB_SUB, QB_MUL, QB_LE, QB_LT, QB_GE, QB_GT, QB_EQ, QB_NE, QB_AND, QB_XOR, QB_OR };
QuickBinary QKbinaryOf(uint16_t kind);
inline int32_t QKapply(QuickBinary op, int32_t a, int32_t b) {
    switch (op) {
        case QB_ADD: return WRAPadd(a, b);
        case QB_SUB: return WRAPsub(a, b);
        case QB_MUL: return WRAPmul(a, b);
        case QB_LE: return VMle(a, b);
        case QB_LT: return VMlt(a, b);
        case QB_GE: return VMge(a, b);
        case QB_GT: return VMgt(a, b);
        case QB_EQ: return VMeq(a, b);
        case QB_NE: return VMne(a, b);
        case QB_AND: return VMand(a, b);
        case QB_XOR: return VMxor(a, b);
        case QB_OR: return VMor(a, b);
        default: return 0;
    }
}

// Shapes, by their tokens (x and y: an integer literal or a global variable; L: a string
// literal; ";" the statement end):
enum QuickOp : uint8_t {
    QS_NONE,
    QS_SET,     // @a x = ;
    QS_SETOP,   // @a x y op = ;
    QS_IF,      // x L If      (then ";" when not taken)
    QS_IFOP,    // x y op L If (then ";" when not taken)
    QS_JUMP,    // L Jump
    QS_CALL,    // L Call
    QS_RETURN,  // Return      (then ";" at the position returned to)
    QS_END,     // ;
};

struct QuickStep {
    uint8_t op;        // QuickOp
    uint8_t bin;       // QuickBinary of QS_SETOP and QS_IFOP
    uint8_t len;       // tokens of the shape
    uint8_t endAfter;  // QS_IF, QS_IFOP: a ";" follows the If
    // QS_IF, QS_IFOP, QS_JUMP, QS_CALL: the code position of the label, kept once the
    // step has found it remembered (labels never move within a loaded image); 0 before.
    uint32_t target;
};
static_assert(sizeof(QuickStep) == 8);

// The shapes of code[0 .. n): one entry per token, QS_NONE where none starts.
std::vector<QuickStep> QKdecode(const VmToken* code, uint32_t n);
