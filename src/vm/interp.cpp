#include "vm/interp.h"
#include "vm/blocks.h"
#include "base/zero.h"
#include "base/appstate.h"
#include "base/checked.h"
#include "base/work.h"
#include "graphics/cell.h"
#include "vm/celltask.h"
#include "script/modeflags.h"
#include "script/cmdtable.h"
#include "script/compiler.h"
#include "script/debug.h"
#include "script/expr.h"
#include "vm/flow.h"
#include "script/lexer.h"
#include "script/quick.h"
#include "script/vmstack.h"

#include <bit>
#include <type_traits>
#include <bitset>
#include <cstring>

TaskListRec TaskList;
CellRec* VmRunningRec;
uint32_t VmJumpTarget;
uint32_t VmNextToken;
uint32_t VmRequests;
int32_t (*VMloadHook)();
char VmContextName[kContextCount][kNameSize];
uint32_t VmTickBudget = kVmTickBudget;
int32_t VmInline = kVmInline;

namespace {
// The list position of the task being stepped (-1 outside the task pass), and whether
// that task left the list during its step.
int32_t taskCursor = -1;
bool taskLeft;
bool runningFreed;  // the running context's record was freed during its step
uint32_t budgetLeft = VmTickBudget;  // of the tick, shared by its contexts

// Slots that a context will continue in are never evicted from the cache.
bool slotHeld(int32_t slot) {
    if (const CellRec* m = CELLget(kMainContext); m && m->scriptSlot == slot) return true;
    for (int32_t p = 0; p < TaskList.count && p < kTaskMax; p++) {
        const CellRec* c = CELLget(TaskList.cells[p]);
        if (c && c->scriptSlot == slot) return true;
    }
    return false;
}
}  // namespace

uint32_t VMposOfCheckedOffset(int32_t slot, int64_t byteOffset) {
    const ScriptSlot* s = SCRslot(slot);
    if (!s || !VMoffsetInCode(s, byteOffset)) return 0;
    return VMposOfOffset((uint32_t)byteOffset);
}

int32_t VMtaskPosition(int32_t cell) {
    for (int32_t p = 0; p < TaskList.count && p < kTaskMax; p++)
        if (TaskList.cells[p] == cell) return p;
    return -1;
}

void VMtaskLeft(int32_t p) {
    if (taskCursor < 0) return;
    if (p < taskCursor) taskCursor--;
    else if (p == taskCursor) taskLeft = true;
}

void VMcontextFreed(int32_t context) {
    if (context == VmRunningContext) runningFreed = true;
}

void VMsetContextName(int32_t context, const char* name) {
    if (context < 0 || context >= kContextCount) return;
    STRassign(VmContextName[context], kNameSize, name ? name : "");
}
const char* VMcurrentScriptName() { return VmContextName[kMainContext]; }


const char* VMpendingText(const CellRec* c) {
    if (!c || !c->pendingText) return nullptr;
    const ScriptSlot* s = SCRslot(c->scriptSlot);
    if (!s || s->pool.empty() || c->pendingText - 1 >= s->pool.size() - 1) return nullptr;
    return s->pool.data() + (c->pendingText - 1);
}

void VMstartup() {
    SYMinit(&CMPdefinitions, 8192, 4096);
    SCRinUseHook = slotHeld;
    VMendTaskHook = CELLstopTask;
    CELLallocContext(kMainContext);
}

void VMshutdown() {
    SYMfree(&CMPdefinitions);
    CELLfreeContext(kMainContext);
}

int32_t VMstartScript(const char* name) {
    CellRec* m = CELLget(kMainContext);
    int32_t slot = SCRload(-1, name);
    if (!slot || !m) return 0;
    const ScriptSlot* s = SCRslot(slot);
    int64_t first = SCRlabelOffset(slot, nullptr);
    m->nextToken = VMposOfOffset(first < 0 ? 0 : (uint32_t)first);
    m->pendingText = 0;
    VmRunningSlot = slot;
    m->scriptSlot = slot;
    STRcopy(m->scriptName, sizeof m->scriptName, s->baseName);
    // The start script is entered as a jump to it would be: a page saved before the
    // first jump names it.
    VMsetContextName(kMainContext, name);
    return 1;
}

namespace {
// A stack entry of kind and value with flags and argc 0, stored as one 8-byte word: a
// later copy of the entry then reads back what one store wrote (piecewise stores of
// the fields would stall that read).
inline void putEntry(VmToken* e, uint16_t kind, uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t w = (uint64_t)kind << 16 | (uint64_t)value << 32;
        std::memcpy(e, &w, sizeof w);
    } else {
        *e = VmToken{0, 0, kind, value};
    }
}

// Literals and global variables: the operands the step reads itself; kNoValue for any
// other entry. (Returned, not written through a pointer, so that it stays in a register.)
constexpr int64_t kNoValue = INT64_MIN;
inline int64_t fastValue(const VmToken& e) {
    if (e.kind == OK_INT) return (int32_t)e.value;
    if (e.kind == OK_VAR && e.value < (uint32_t)kGlobalVarCount) return GlobalVars[e.value];
    return kNoValue;
}

// The remembered position of the label a stack entry names; 0 for an entry that is not
// a string literal or a label not yet looked up (the handler then looks it up).
inline uint32_t fastLabel(ScriptSlot* s, const VmToken& e) {
    return e.kind == OK_STRING && e.value != kNone ? SCRcachedLabel(s, e.value) : 0;
}

// The commands of most statements, done here without a handler call when their
// operands are literals, global variables and remembered labels: the statement end,
// "[" and the binary operators (one left operand each, so argc 1 means two), "@@" and
// "@", Jump, If, Call and Return. The results are exactly the handlers' (expr.cpp,
// blocks.cpp, flow.cpp). code[i] is the command, end the code's token count, depth the
// stack depth; *pos receives the next position. False, with nothing changed, when the
// handler must run.
inline bool fastCommand(const VmToken* code, uint32_t end, uint32_t i, ScriptSlot* s, int32_t& depth,
                        uint32_t& budget, uint32_t* pos) {
    const VmToken& command = code[i];
    const int32_t d = depth;
    // A statement end right at position next is run at once when the budget allows:
    // the position after it, else next.
    auto endAt = [&](uint32_t next) {
        if (next > end || code[next - 1].kind != CMD_END || !budget) return next;
        budget--;
        depth = 0;
        CMPresetEmitter();
        return next + 1;
    };
    // Whether the stack holds n operands (a depth above 256 takes the handler, which cuts it).
    auto holds = [d](int32_t n) { return (uint32_t)(d - n) <= (uint32_t)(kVmStackSize - n); };
    switch (command.kind) {
        case CMD_END:
            depth = 0;
            CMPresetEmitter();
            *pos = i + 2;
            return true;
        case CMD_ASSIGN: {
            const int64_t v = command.argc == 1 && holds(2) && VmStack[d - 2].kind == OK_VAR
                                  ? fastValue(VmStack[d - 1])
                                  : kNoValue;
            if (v == kNoValue) return false;
            VARset((int32_t)VmStack[d - 2].value, (int32_t)v);
            putEntry(&VmStack[d - 2], OK_INT, (uint32_t)v);
            depth = d - 1;
            *pos = endAt(i + 2);
            return true;
        }
        case CMD_LOCALREF: case CMD_GLOBALREF: {  // "@@" and "@" of a computed number
            const int64_t n = command.argc == 1 && holds(1) ? fastValue(VmStack[d - 1]) : kNoValue;
            if (n == kNoValue) return false;
            putEntry(&VmStack[d - 1], command.kind == CMD_GLOBALREF ? OK_VAR : OK_LOCAL, (uint32_t)n);
            *pos = i + 2;
            return true;
        }
        case CMD_JUMP: {
            if (command.argc != 1 || !holds(1)) return false;
            const uint32_t to = fastLabel(s, VmStack[d - 1]);
            if (!to) return false;
            FLOWnameRunningSlot(VmRunningSlot, s);
            depth = d - 1;
            *pos = to;
            return true;
        }
        case CMD_IF: {
            const int64_t cond = command.argc == 2 && holds(2) ? fastValue(VmStack[d - 2]) : kNoValue;
            if (cond == kNoValue) return false;
            uint32_t to = i + 2;
            if (cond != 0) {
                if (!(to = fastLabel(s, VmStack[d - 1]))) return false;
                FLOWnameRunningSlot(VmRunningSlot, s);
            }
            depth = d - 2;
            *pos = to;
            return true;
        }
        case CMD_CALL: {
            if (command.argc != 1 || !holds(1)) return false;
            const uint32_t to = fastLabel(s, VmStack[d - 1]);
            if (!to || !FLOWquickCall(s, i + 2)) return false;
            depth = d - 1;
            *pos = to;
            return true;
        }
        case CMD_RETURN: {
            if (command.argc != 0 || !holds(0)) return false;
            const uint32_t to = FLOWquickReturn(s);
            if (!to) return false;
            *pos = endAt(to);
            return true;
        }
        default: {
            // Two literal or global operands replaced by the operator's result.
            const QuickBinary op = QKbinaryOf(command.kind);
            if (!op || command.argc != 1 || !holds(2)) return false;
            const int64_t a = fastValue(VmStack[d - 2]), b = fastValue(VmStack[d - 1]);
            if (a == kNoValue || b == kNoValue) return false;
            putEntry(&VmStack[d - 2], OK_INT, (uint32_t)QKapply(op, (int32_t)a, (int32_t)b));
            depth = d - 1;
            *pos = i + 2;
            return true;
        }
    }
}

// Runs the decoded shape q of the tokens from code[i] whole when the step can do every
// command of it itself: the budget holds a unit for each command, the stack room for
// its pushes, its values are literals or global variables and its label is remembered.
// It then leaves exactly what fastCommand leaves, command by command: the same stack
// entries, variables, frames, names, budget and position. False, with nothing changed,
// when the tokens must run one by one.
// The lambdas below are parts of one dispatch: inlined, so that the step's words stay
// in registers.
#define QK_INLINE __attribute__((always_inline))
inline bool quickShape(QuickStep& q, const VmToken* code, uint32_t end, uint32_t i, ScriptSlot* s, int32_t& depth,
                       uint32_t& budget, uint32_t* pos, bool& ended) {
    const int32_t d = depth;
    // The label's position, as fastLabel gives it; kept in the shape from its first find.
    auto labelOf = [&](const VmToken& e) QK_INLINE { return q.target ? q.target : (q.target = fastLabel(s, e)); };
    if ((uint32_t)d > (uint32_t)(kVmStackSize - 3)) return false;  // no shape pushes more than 3
    // The statement end's emitter reset is left to the caller (ended): nothing reads the
    // emitter while shapes run, and the reset gives the same words however often it runs.
    auto endStatement = [&]() QK_INLINE {
        depth = 0;
        ended = true;
    };
    // The shapes with an operator, one case for each operator (binary: a constant).
    auto setShape = [&](auto binary) QK_INLINE {  // @a x y op = ;
        const int64_t x = fastValue(code[i + 1]), y = fastValue(code[i + 2]);
        if (budget < 3 || x == kNoValue || y == kNoValue) return false;
        const int32_t v = QKapply(binary.value, (int32_t)x, (int32_t)y);
        VARset((int32_t)code[i].value, v);
        putEntry(&VmStack[d], OK_INT, (uint32_t)v);
        putEntry(&VmStack[d + 1], OK_INT, (uint32_t)v);
        VmStack[d + 2] = code[i + 2];
        budget -= 3;
        endStatement();
        *pos = i + q.len + 1;
        return true;
    };
    auto ifShape = [&](auto binary) QK_INLINE {  // x L If, x y op L If; then ";"
        constexpr bool withOp = binary.value != QB_NONE;
        constexpr uint32_t units = withOp ? 2 : 1;
        int64_t cond = fastValue(code[i]);
        if (budget < units || cond == kNoValue) return false;
        if constexpr (withOp) {
            const int64_t y = fastValue(code[i + 1]);
            if (y == kNoValue) return false;
            cond = QKapply(binary.value, (int32_t)cond, (int32_t)y);
        }
        const VmToken& label = code[i + q.len - 2];
        uint32_t to = i + q.len + 1;
        if (cond != 0) {
            if (!(to = labelOf(label))) return false;
            FLOWnameRunningSlot(VmRunningSlot, s);
        }
        if constexpr (withOp) putEntry(&VmStack[d], OK_INT, (uint32_t)cond);
        else VmStack[d] = code[i];
        VmStack[d + 1] = label;
        budget -= units;
        if (cond == 0 && q.endAfter && budget) {
            budget--;
            endStatement();
            to++;
        }
        *pos = to;
        return true;
    };
    switch (q.op << 4 | q.bin) {
        case QS_END << 4:
            budget--;
            endStatement();
            *pos = i + 2;
            return true;
        case QS_SET << 4: {  // @a x = ;
            const int64_t v = fastValue(code[i + 1]);
            if (budget < 2 || v == kNoValue) return false;
            VARset((int32_t)code[i].value, (int32_t)v);
            putEntry(&VmStack[d], OK_INT, (uint32_t)v);
            VmStack[d + 1] = code[i + 1];
            budget -= 2;
            endStatement();
            *pos = i + q.len + 1;
            return true;
        }
        case QS_IF << 4:
            return ifShape(std::integral_constant<QuickBinary, QB_NONE>{});
#define QK_CASES(b)                                                                    \
    case QS_SETOP << 4 | b: return setShape(std::integral_constant<QuickBinary, b>{}); \
    case QS_IFOP << 4 | b: return ifShape(std::integral_constant<QuickBinary, b>{});
            QK_CASES(QB_ADD) QK_CASES(QB_SUB) QK_CASES(QB_MUL) QK_CASES(QB_LE) QK_CASES(QB_LT) QK_CASES(QB_GE)
            QK_CASES(QB_GT) QK_CASES(QB_EQ) QK_CASES(QB_NE) QK_CASES(QB_AND) QK_CASES(QB_XOR) QK_CASES(QB_OR)
#undef QK_CASES
        case QS_JUMP << 4: {  // L Jump
            const uint32_t to = labelOf(code[i]);
            if (!to) return false;
            FLOWnameRunningSlot(VmRunningSlot, s);
            VmStack[d] = code[i];
            budget--;
            *pos = to;
            return true;
        }
        case QS_CALL << 4: {  // L Call
            const uint32_t to = labelOf(code[i]);
            if (!to || !FLOWquickCall(s, i + 3)) return false;
            VmStack[d] = code[i];
            budget--;
            *pos = to;
            return true;
        }
        case QS_RETURN << 4: {  // Return, then the ";" it returns to
            uint32_t to = FLOWquickReturn(s);
            if (!to) return false;
            budget--;
            if (to <= end && code[to - 1].kind == CMD_END && budget) {
                budget--;
                endStatement();
                to++;
            }
            *pos = to;
            return true;
        }
        default: return false;
    }
}
#undef QK_INLINE

// Runs decoded shapes from *pos for as long as the step can do them whole and the
// budget lasts; the caller goes on token by token from where it stops. A loop of its own,
// so that its words stay in registers.
// Whether it ran any.
[[gnu::noinline]] bool quickRun(QuickStep* quick, const VmToken* code, uint32_t end, ScriptSlot* s, int32_t* depthIo,
                                uint32_t* budgetIo, uint32_t* posIo) {
    int32_t depth = *depthIo;
    uint32_t budget = *budgetIo, pos = *posIo;
    bool ran = false, ended = false;
    // (A position outside the code, and QS_NONE, stop the run: the tokens deal with them.)
    while (budget && pos - 1u < end && quickShape(quick[pos - 1], code, end, pos - 1, s, depth, budget, &pos, ended))
        ran = true;
    if (ended) CMPresetEmitter();
    *depthIo = depth;
    *budgetIo = budget;
    *posIo = pos;
    return ran;
}
}  // namespace

uint32_t VMstep(uint32_t pos, uint32_t* out) {
    VmStatus = 0;
    if (out) *out = 0;
    const int32_t context = VmRunningContext;
    VmStepSlot = VmRunningSlot;
    runningFreed = false;
    int32_t slot = 0;
    ScriptSlot* s = nullptr;
    uint32_t status = 0;
    uint32_t budget = budgetLeft;
    const int32_t inl = VmInline;
    // Each pass runs commands up to and including one that takes its handler. Only
    // handlers change the drawing switch, the running slot or its code, so those are
    // looked at again after each handler only.
    for (;;) {
        if (AppState.drawing == 0) {
            status = VS_FATAL;
            break;
        }
        // (A spent budget ends the step before the slot is looked at.)
        if (budget && (slot != VmRunningSlot || !s)) {
            slot = VmRunningSlot;
            s = SCRslot(slot);
            SCRactivatePool(slot);
        }
        const VmToken* code = s ? s->code.data() : nullptr;
        // The loader ends all code with a command token, so the operand walk below needs
        // no bound of its own; code without one (which the loader never makes) runs nothing.
        const uint32_t end = s && !s->code.empty() && !VMisOperand(s->code.back()) ? (uint32_t)s->code.size() : 0;
        QuickStep* quick = inl >= 2 && end && s->quick.size() == end ? s->quick.data() : nullptr;
        int32_t depth = VmStackDepth;
        uint32_t i;
        for (;;) {
            if (!budget) {
                DBGprint("Script tick budget spent in [%s]\n", VmContextName[context]);
                status = VS_YIELD;
                break;
            }
            // A position that names no token (none yet, or a bad one from a save) holds
            // the context where it is.
            if (pos < 1 || pos > end) {
                budget--;
                status = VS_YIELD;
                pos = 0;
                break;
            }
            if (quick && quick[pos - 1].op && quickRun(quick, code, end, s, &depth, &budget, &pos)) continue;
            budget--;
            for (i = pos - 1; VMisOperand(code[i]); i++)
                if ((uint32_t)depth < (uint32_t)kVmStackSize) VmStack[depth++] = code[i];
            // (A command left to its handler sets no status here: on to the next token.)
            if (!inl || !fastCommand(code, end, i, s, depth, budget, &pos)) break;
        }
        VmStackDepth = depth;
        if (status) break;
        const VmToken& command = code[i];
        const uint32_t repeat = pos;
        VmJumpTarget = repeat;
        VmStatus = 0;
        VmNextToken = i + 2;
        const CmdRec& cmd = CmdTable[command.kind <= kCmdCount ? command.kind : kCmdCount];
        WorkBytes = 0;
        if (cmd.handler) VMcallHandler(cmd.handler, cmd.leftOperands, command);
        // The bytes it loaded, decoded, drew or copied are charged on top of the command.
        const uint64_t work = WorkBytes / kWorkBytesPerUnit;
        budget = work < budget ? budget - (uint32_t)work : 0;
        status = VmStatus;
        // The handler freed or replaced the running context's own record.
        if (runningFreed) {
            status |= VS_TASKEND;
            break;
        }
        pos = (status & VS_JUMP) ? VmJumpTarget : (status & VS_REPEAT) ? repeat : VmNextToken;
        if (status & 0xFD) break;
        status = 0;
    }
    budgetLeft = budget;
    VmStatus = status;
    if (out) *out = status;
    return pos;
}

int32_t VMrunFrame() {
    budgetLeft = VmTickBudget;
    if ((VmRequests & (1u << 24)) && VMloadHook) VMloadHook();
    if (!(VmRequests & (1u << 24))) FLOWserveForcedJumps();

    uint32_t status = 0;
    if (CellRec* m = CELLget(kMainContext)) {
        VmRunningContext = kMainContext;
        VmRunningRec = m;
        VmRunningSlot = m->scriptSlot;
        uint32_t pos = VMstep(m->nextToken, &status);
        if (AppState.drawing == 0 || (status & (VS_FATAL | VS_TASKEND))) return 1;
        m->nextToken = pos;
    }

    // Each context runs at most once a tick, even when its task is stopped and started
    // again within the tick: tasks that restart each other would otherwise keep the
    // cursor moving back and forth for ever.
    std::bitset<kCellCount> ran;
    for (taskCursor = 0; taskCursor < TaskList.count && taskCursor < kTaskMax;) {
        const int32_t cell = TaskList.cells[taskCursor];
        CellRec* c = CELLget(cell);
        taskLeft = false;
        // Not stepped: a task with no position, or whose context already ran this tick.
        if (!c || !c->nextToken || cell < 0 || cell >= kCellCount || ran[cell]) {
            taskCursor++;
            continue;
        }
        ran[cell] = true;
        VmRunningContext = cell;
        VmRunningRec = c;
        VmRunningSlot = c->scriptSlot;
        uint32_t pos = VMstep(c->nextToken, &status);
        if (AppState.drawing == 0 || (status & VS_FATAL)) {
            taskCursor = -1;
            return 1;
        }
        // A task that left the list keeps no position; the one moved into its place runs next.
        if (taskLeft) continue;
        if (!(status & VS_TASKEND) && CELLget(cell) == c) c->nextToken = pos;
        taskCursor++;
    }
    taskCursor = -1;
    return 0;
}

void VMresetInterp() {
    std::memset(&TaskList, 0, sizeof TaskList);
    VmRunningRec = nullptr;
    VmJumpTarget = VmNextToken = 0;
    VmRequests = 0;
    MEMzero(VmContextName, sizeof VmContextName);
    taskCursor = -1;
    taskLeft = false;
    runningFreed = false;
    budgetLeft = VmTickBudget;
    VmSwitchValue = 0;
    SCRinUseHook = slotHeld;
    VMendTaskHook = CELLstopTask;
    FLOWreset();
}
