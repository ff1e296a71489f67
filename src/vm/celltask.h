// Cell tables written in script form (CellTSet, CellI) and animation tasks: a cell
// record becomes a script context that the scheduler steps after the main script.
// Also the cell queries and the two cell commands tasks depend on (CMake, CErase).
#pragma once
#include <cstdint>

struct VmToken;

// Gives an existing cell (0-1499) a task at position of the running script slot. A
// cell already on the task list keeps its place; a 51st task is refused.
void CELLsetTask(int32_t cell, const char* name, uint32_t position);
// Ends the task of one cell, or of cells 0-1499 for -1; the cells stay on screen.
void CELLstopTask(int32_t cell);
// Starts a task at a label of another script; the position, 0 when not found.
uint32_t CELLstartAnime(int32_t cell, const char* file, const char* label, int32_t report);

void CellTSet(VmToken* t);
void CellI(VmToken* t);
void CellTReset(VmToken* t);
void CInit(VmToken* t);
void CChk(VmToken* t);
void CAChk(VmToken* t);
void CAnime(VmToken* t);
void CExtAnime(VmToken* t);
void CAStop(VmToken* t);
void CMake(VmToken* t);
void CErase(VmToken* t);

void CELLresetTasks();  // the cell-table build state
