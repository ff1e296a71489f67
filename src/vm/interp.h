// The interpreter step and the per-tick task scheduler: the main context (record 1500)
// and up to 50 cell tasks, each stepped once per logic tick until it yields.
#pragma once
#include <cstdint>

#include "script/scrcache.h"
#include "script/vars.h"
#include "script/modeflags.h"

struct CellRec;

// Code positions as contexts keep them: token index + 1 in the code of the context's
// script slot; 0 = none. A 32-bit number, never a host pointer.
inline uint32_t VMposOfOffset(uint32_t byteOffset) { return byteOffset / 8 + 1; }
inline uint32_t VMoffsetOfPos(uint32_t pos) { return pos ? (pos - 1) * 8 : 0; }
// Whether a byte offset from the slot's code start is a token boundary inside the code.
inline bool VMoffsetInCode(const ScriptSlot* s, int64_t byteOffset) {
    return byteOffset >= 0 && byteOffset % 8 == 0 && byteOffset / 8 <= (int64_t)s->tokenCount;
}
// The position of a byte offset from the slot's code start; 0 when it is not a token
// boundary inside the code (offsets come from call frames, which saves restore).
uint32_t VMposOfCheckedOffset(int32_t slot, int64_t byteOffset);

// The running cell tasks in start order. A task's list position is also its call stack.
constexpr int32_t kTaskMax = 50;
struct TaskListRec {
    int32_t cells[kTaskMax];
    int32_t count;
};
extern TaskListRec TaskList;
int32_t VMtaskPosition(int32_t cell);  // -1 when not listed
// Called by CELLstopTask when the entry at position p leaves the list, so that the
// scheduler neither skips nor repeats a task.
void VMtaskLeft(int32_t p);
// Called by CELLfreeContext: a handler that frees the running context's own record
// ends that context's step (a new record may even take the same address).
void VMcontextFreed(int32_t context);

// Running-context words besides those in vmstack.h.
extern CellRec* VmRunningRec;  // only VMrunFrame writes it
extern uint32_t VmJumpTarget;  // where the context goes on after status 0x100
extern uint32_t VmNextToken;   // the token after the running command
extern uint32_t VmRequests;    // bit 24 a load request, others forced-jump triggers
// Serves the load request at the start of a frame (filled at start-up by the saves,
// which alone can ask for a load).
extern int32_t (*VMloadHook)();

// The current script name of each context: the script it last entered by a file jump
// or call, Return or Connect. The main context's names a saved page's script.
extern char VmContextName[kContextCount][kNameSize];
void VMsetContextName(int32_t context, const char* name);
const char* VMcurrentScriptName();  // the main context's

void VMstartup();
void VMshutdown();
int32_t VMstartScript(const char* name);  // 1 ok, 0 when the script cannot be loaded
int32_t VMrunFrame();                     // 1: destroy the main window
uint32_t VMstep(uint32_t position, uint32_t* status);

// The most work all contexts do in one tick before the running one is made to yield: a
// unit for each command and one for each kWorkBytesPerUnit bytes a command loads,
// decodes, draws or copies (base/work.h). A bound added: a script that loops without
// waiting would otherwise hang the tick for ever. The default holds a tick to well
// under a second whatever the loop holds; it counts work, so it is the same everywhere.
constexpr uint32_t kVmTickBudget = 1u << 25;
extern uint32_t VmTickBudget;
constexpr uint64_t kWorkBytesPerUnit = 16;

// How much the step does itself, for tests that hold its ways against each other: 0
// every command by its handler; 1 also the commands of the commonest statements in
// line; 2 (the default) also the decoded shapes of those statements whole.
constexpr int32_t kVmInline = 2;
extern int32_t VmInline;

void VMresetInterp();  // task list, requests, names and running words to their start

// The text MsgOut still has to type: pendingText is a string-pool offset + 1 of the
// context's script. Null for none and for a reference outside that pool (saves
// restore it).
const char* VMpendingText(const CellRec* context);
