#include "script/interp.h"
#include "app/appstate.h"
#include "base/checked.h"
#include "base/work.h"
#include "graphics/cell.h"
#include "graphics/celltask.h"
#include "save/standins.h"
#include "script/cmdtable.h"
#include "script/compiler.h"
#include "script/debug.h"
#include "script/expr.h"
#include "script/flow.h"
#include "script/lexer.h"
#include "script/vmstack.h"
#include "text/font.h"
#include "text/standins.h"

#include <bitset>
#include <cstring>

TaskListRec TaskList;
CellRec* VmRunningRec;
uint32_t VmJumpTarget;
uint32_t VmNextToken;
uint32_t VmRequests;
char VmContextName[kContextCount][kNameSize];
uint32_t VmTickBudget = 1u << 25;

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

bool VMreplayGuard() { return (VmModeFlags & 0x800) && ReplayContext == VmRunningContext; }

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
    FNTsetup();
}

void VMshutdown() {
    SYMfree(&CMPdefinitions);
    FNTrelease();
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
    return 1;
}

namespace {
// Literals and global variables: the operands the step reads itself.
inline bool fastValue(const VmToken& e, int32_t* v) {
    if (e.kind == OK_INT) {
        *v = (int32_t)e.value;
        return true;
    }
    if (e.kind == OK_VAR && e.value < (uint32_t)kGlobalVarCount) {
        *v = GlobalVars[e.value];
        return true;
    }
    return false;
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
    // Two literal or global operands replaced by f of them.
    auto binary = [&](auto f) {
        int32_t a, b;
        if (command.argc != 1 || !holds(2) || !fastValue(VmStack[d - 2], &a) || !fastValue(VmStack[d - 1], &b))
            return false;
        VmStack[d - 2] = VmToken{0, 0, OK_INT, (uint32_t)f(a, b)};
        depth = d - 1;
        *pos = i + 2;
        return true;
    };
    switch (command.kind) {
        case CMD_END:
            depth = 0;
            CMPresetEmitter();
            *pos = i + 2;
            return true;
        case CMD_INDEX: case 19: return binary(WRAPadd);  // "[" and "+"
        case 20: return binary(WRAPsub);
        case 16: return binary(WRAPmul);
        case 23: return binary(VMle);
        case 24: return binary(VMlt);
        case 25: return binary(VMge);
        case 26: return binary(VMgt);
        case 27: return binary(VMeq);
        case 28: return binary(VMne);
        case 29: return binary(VMand);
        case 30: return binary(VMxor);
        case 31: return binary(VMor);
        case CMD_ASSIGN: {
            int32_t v;
            if (command.argc != 1 || !holds(2) || VmStack[d - 2].kind != OK_VAR || !fastValue(VmStack[d - 1], &v))
                return false;
            VARset((int32_t)VmStack[d - 2].value, v);
            VmStack[d - 2] = VmToken{0, 0, OK_INT, (uint32_t)v};
            depth = d - 1;
            *pos = endAt(i + 2);
            return true;
        }
        case CMD_LOCALREF: case CMD_GLOBALREF: {  // "@@" and "@" of a computed number
            int32_t n;
            if (command.argc != 1 || !holds(1) || !fastValue(VmStack[d - 1], &n)) return false;
            VmStack[d - 1] = VmToken{0, 0, command.kind == CMD_GLOBALREF ? OK_VAR : OK_LOCAL, (uint32_t)n};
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
            int32_t cond;
            if (command.argc != 2 || !holds(2) || !fastValue(VmStack[d - 2], &cond)) return false;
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
        default: return false;
    }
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
        int32_t depth = VmStackDepth;
        uint32_t i;
        for (;;) {
            if (!budget) {
                DBGprint("Script tick budget spent in [%s]\n", VmContextName[context]);
                status = VS_YIELD;
                break;
            }
            budget--;
            // A position that names no token (none yet, or a bad one from a save) holds
            // the context where it is.
            if (pos < 1 || pos > end) {
                status = VS_YIELD;
                pos = 0;
                break;
            }
            for (i = pos - 1; VMisOperand(code[i]); i++)
                if ((uint32_t)depth < (uint32_t)kVmStackSize) VmStack[depth++] = code[i];
            if (!fastCommand(code, end, i, s, depth, budget, &pos)) break;  // sets no status: on to the next token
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
    if (VmRequests & (1u << 24)) SAVperformLoad();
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
    std::memset(VmContextName, 0, sizeof VmContextName);
    taskCursor = -1;
    taskLeft = false;
    runningFreed = false;
    SCRinUseHook = slotHeld;
    VMendTaskHook = CELLstopTask;
    FLOWreset();
}
