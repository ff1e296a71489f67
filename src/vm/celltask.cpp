/*
 * Collects cell tables from script lines and keeps the list of cells that run script as tasks.
 * CellTSet empties the shared build state and calls a label; the CellI lines there add frames
 * until one with no width or height hands the table to the surface and returns. A task is a cell
 * record holding a script slot and token position plus an entry in TaskList. The entry's index
 * also selects the task's call stack, so list and stacks must be changed together.
 */
#include "vm/celltask.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "script/debug.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vmstack.h"

#include <vector>

namespace {
// The cell table being written; the last entry is the terminator DXGLsetCellTable reads to.
struct CellTableBuild {
    int32_t surface = -1;
    std::vector<CellFrame> frames;
};
CellTableBuild build;
constexpr size_t kMaxFrames = 65535;  // what a surface's cell table can hold

bool isCell(int32_t cell) { return cell < kCellCount && CELLget(cell); }

// Clears the script fields even when the cell is on no list, then closes the gap in the list.
// Stopping cell 12 in the list 7, 12, 30 leaves 7, 30, and cell 30's call stack moves from 2 to 1
// with it.
void stopOne(int32_t cell) {
    CellRec* c = CELLget(cell);
    if (!c) return;
    c->scriptName[0] = 0;
    c->scriptSlot = 0;
    c->nextToken = 0;
    // Mended: the text a stopped task was typing goes with it (its timer stays shared).
    c->pendingText = 0;
    VMsetContextName(cell, "");
    int32_t p = VMtaskPosition(cell);
    if (p < 0) return;
    // Needs the count from before the removal, so it comes ahead of the decrement.
    FLOWremoveStack(p, TaskList.count);
    for (int32_t q = p; q + 1 < TaskList.count; q++) TaskList.cells[q] = TaskList.cells[q + 1];
    TaskList.count--;
    VMtaskLeft(p);
}

// Ends the running task when its own cell was freed (status 0x040).
void endSelfIf(int32_t cell) {
    if (VmRunningContext < kCellCount && (cell < 0 || cell == VmRunningContext)) VmStatus |= VS_TASKEND;
}

}  // namespace

void CELLsetTask(int32_t cell, const char* name, uint32_t position) {
    CellRec* c = cell < kCellCount ? CELLget(cell) : nullptr;
    if (!c) return;
    int32_t p = VMtaskPosition(cell);
    if (p < 0) {
        // Refused: a 51st task would share the main context's call stack.
        if (TaskList.count >= kTaskMax) {
            DBGprint("Task list full: cell %d not started\n", cell);
            return;
        }
        p = TaskList.count++;
        TaskList.cells[p] = cell;
    }
    STRcopy(c->scriptName, sizeof c->scriptName, name ? name : "");
    // The slot comes from VmRunningSlot, not from name, so a caller starting a task in another
    // script must switch that variable first.
    c->scriptSlot = VmRunningSlot;
    c->nextToken = position;
    // A cell already on the list may have been inside a call; its old frames must not be returned
    // to by the new task.
    FLOWclearStack(p);
}

void CELLstopTask(int32_t cell) {
    if (cell < 0) {
        for (int32_t i = 0; i < kCellCount; i++) stopOne(i);
    } else if (cell < kCellCount) {
        stopOne(cell);
    }
}

uint32_t CELLstartAnime(int32_t cell, const char* file, const char* label, int32_t report) {
    if (!isCell(cell)) return 0;
    char name[kNameSize];
    if (!FLOWcallFileName(file ? file : "", name, sizeof name)) return 0;  // the name must fit the record
    int32_t slot = 0;
    uint32_t pos = VMfindFileLabel(&slot, -1, name, label, report);
    if (!pos) return 0;
    // CELLsetTask records the running slot, so the found script poses as the running one for that
    // call and the caller's slot is put back afterwards.
    int32_t running = VmRunningSlot;
    VmRunningSlot = slot;
    CELLsetTask(cell, name, pos);
    VmRunningSlot = running;
    return pos;
}

void CellTSet(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1);
    build.surface = surf;
    build.frames.clear();
    FLOWcall(t);
}

void CellI(VmToken* t) {
    CellFrame f{0, 0, 0, 0, 0, 0};
    VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(t, &f.srcX), &f.srcY), &f.w), &f.h), &f.originX),
             &f.originY);
    // Omitted arguments stay 0, so a CellI without a size closes the table. Frames over the limit
    // are dropped, but the closing line still works.
    if (f.w != 0 && f.h != 0) {
        if (build.frames.size() < kMaxFrames) build.frames.push_back(f);
        return;
    }
    build.frames.push_back(CellFrame{0, 0, 0, 0, 0, 0});
    DXGLsetCellTable(build.surface, build.frames.data(), 1);
    build.frames.clear();
    build.frames.shrink_to_fit();
    build.surface = -1;
    // Leaves the label that CellTSet called and goes on after the CellTSet line.
    FLOWreturn();
}

void CellTReset(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1);
    if (!VMreplayGuard()) DXGLfreeCellTable(surf);
}

void CInit(VmToken*) {
    if (VMreplayGuard()) return;
    for (int32_t i = 0; i < kCellCount; i++) CELLfreeContext(i);
    TaskList.count = 0;
}

void CChk(VmToken* t) {
    int32_t var = VMargIntOr(t, -1), cell = VMargIntOr(t, -1);
    if (VMreplayGuard() || var < 0) return;
    // A negative cell asks who is running. Otherwise the answer is the cell number itself when its
    // record exists, the main context included, or -1.
    if (cell < 0) VARset(var, VmRunningContext);
    else VARset(var, (cell <= kMainContext && CELLget(cell)) ? cell : -1);
}

void CAChk(VmToken* t) {
    int32_t var = VMargIntOr(t, -1), cell = VMargIntOr(t, -1);
    if (VMreplayGuard() || var < 0) return;
    VARset(var, (isCell(cell) && VMtaskPosition(cell) >= 0) ? 1 : 0);
}

void CAnime(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    char label[256] = "";
    VMargStr(t, label);
    if (VMreplayGuard() || !isCell(cell)) return;
    // A missing label is reported and leaves a task with no position, never stepped.
    uint32_t pos = VMfindLabel(VmRunningSlot, label, 1);
    const ScriptSlot* s = SCRslot(VmRunningSlot);
    CELLsetTask(cell, s ? s->baseName : "", pos);
}

void CExtAnime(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    char file[kNameSize] = "", label[256] = "";
    VMargStr(VMargStr(t, file), label);
    if (!VMreplayGuard()) CELLstartAnime(cell, file, label, 0);
}

void CAStop(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1), self = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    CELLstopTask(cell);
    // Without self set to 1, a task that stops itself is off the list but its script is not told
    // to end here.
    if (self == 1) endSelfIf(cell);
}

void CMake(VmToken* t) {
    int32_t a[10] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The loop reads the arguments in order into their presets, so a missing cell number stays -1
    // and is refused below.
    for (int32_t& v : a) VMargInt(t, &v);
    // Cells 0-1499 only: the main context's record is not a cell to re-make.
    if (VMreplayGuard() || a[0] < 0 || a[0] >= kCellCount) return;
    CellRec* c = CELLallocContext(a[0]);
    if (!c) return;
    c->srcSurface = a[1];
    c->srcX = a[2];
    c->srcY = a[3];
    c->srcW = a[4];
    c->srcH = a[5];
    c->posX = a[6];
    c->posY = a[7];
    c->posZ = a[8];
    c->priority = a[9];
    c->opacity = 256;  // drawn like 255
}

void CErase(VmToken* t) {
    int32_t cell = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    if (cell < 0) {
        for (int32_t i = 0; i < kCellCount; i++) CELLfreeContext(i);
    } else if (cell < kCellCount) {
        CELLfreeContext(cell);
    } else {
        return;  // the main context is not a cell to erase
    }
    // The erased cell may be the one running this command, and its script must not go on without
    // its record.
    endSelfIf(cell);
}

// Drops a table left half written, with its frames and target surface.
void CELLresetTasks() {
    build = CellTableBuild{};
}
