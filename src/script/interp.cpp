#include "script/interp.h"
#include "app/appstate.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/celltask.h"
#include "save/standins.h"
#include "script/cmdtable.h"
#include "script/debug.h"
#include "script/expr.h"
#include "script/flow.h"
#include "script/lexer.h"
#include "script/vmstack.h"
#include "text/standins.h"

#include <cstring>

TaskListRec TaskList;
CellRec* VmRunningRec;
uint32_t VmJumpTarget;
uint32_t VmNextToken;
uint32_t VmRequests;
char VmContextName[kContextCount][kNameSize];

namespace {
// The list position of the task being stepped (-1 outside the task pass), and whether
// that task left the list during its step.
int32_t taskCursor = -1;
bool taskLeft;
bool runningFreed;  // the running context's record was freed during its step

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

bool VMposValid(int32_t slot, uint32_t pos) {
    const ScriptSlot* s = SCRslot(slot);
    return s && pos >= 1 && pos <= s->code.size();
}

uint32_t VMposOfCheckedOffset(int32_t slot, int64_t byteOffset) {
    const ScriptSlot* s = SCRslot(slot);
    if (!s || byteOffset < 0 || byteOffset % 8 || byteOffset / 8 > (int64_t)s->tokenCount) return 0;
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
    STRcopy(VmContextName[context], kNameSize, name ? name : "");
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
    SYMfree(&CMPdefinitions);
    SYMinit(&CMPdefinitions, 8192, 4096);
    SCRinUseHook = slotHeld;
    VMendTaskHook = CELLstopTask;
    CELLallocContext(kMainContext);
    FONTsetup();
}

void VMshutdown() {
    SYMfree(&CMPdefinitions);
    FONTrelease();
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

uint32_t VMstep(uint32_t pos, uint32_t* out) {
    VmStatus = 0;
    if (out) *out = 0;
    const int32_t context = VmRunningContext;
    CellRec* const rec = VmRunningRec;
    VmStepSlot = VmRunningSlot;
    runningFreed = false;
    int32_t slot = 0;
    const ScriptSlot* s = nullptr;
    uint32_t status = 0;
    for (uint32_t budget = kStepBudget;; budget--) {
        if (AppState.drawing == 0) {
            status = VS_FATAL;
            break;
        }
        if (!budget) {
            DBGprint("Script step budget spent in [%s]\n", VmContextName[context]);
            status = VS_YIELD;
            break;
        }
        if (slot != VmRunningSlot || !s) {
            slot = VmRunningSlot;
            s = SCRslot(slot);
            SCRactivatePool(slot);
        }
        // A position that names no token (none yet, or a bad one from a save) holds
        // the context where it is.
        if (!s || pos < 1 || pos > s->code.size()) {
            status = VS_YIELD;
            pos = 0;
            break;
        }
        const VmToken* code = s->code.data();
        const uint32_t end = (uint32_t)s->code.size();
        const uint32_t repeat = pos;
        VmJumpTarget = pos;
        uint32_t i = pos - 1;
        for (; i < end && VMisOperand(code[i]); i++)
            if (VmStackDepth >= 0 && VmStackDepth < kVmStackSize) VmStack[VmStackDepth++] = code[i];
        if (i >= end) {  // the sentinel is a command token; this cannot happen
            status = VS_YIELD;
            pos = 0;
            break;
        }
        VmStatus = 0;
        VmNextToken = i + 2;
        VMdispatch(code[i]);
        status = VmStatus;
        // The handler freed or replaced the running context's own record.
        if (runningFreed || CELLget(context) != rec) {
            status |= VS_TASKEND;
            break;
        }
        pos = (status & VS_JUMP) ? VmJumpTarget : (status & VS_REPEAT) ? repeat : VmNextToken;
        if (status & 0xFD) break;
    }
    VmStatus = status;
    if (out) *out = status;
    return pos;
}

int32_t VMrunFrame() {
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

    for (taskCursor = 0; taskCursor < TaskList.count && taskCursor < kTaskMax;) {
        const int32_t cell = TaskList.cells[taskCursor];
        CellRec* c = CELLget(cell);
        taskLeft = false;
        if (!c || !c->nextToken) {  // a task with no position is not stepped
            taskCursor++;
            continue;
        }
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
    FLOWreset();
}
