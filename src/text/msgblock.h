// Message blocks and the typewriter: `{` binds the running context to a message window,
// MsgOut types a text into it a character at a time at the window's typing speed, `}`
// closes the block. Every text statement starts with the tag preamble, which ends a
// pending stop of skip or auto mode and clears the replay text offsets.
#pragma once
#include <cstdint>

struct VmToken;

// The replay text offsets set by the backlog widget (x, y); ReplayOffsetB is the
// renderer's.
extern int32_t ReplayOffsetA[2];

// Time units per logic tick of the typing timer and the timed waits.
constexpr int32_t kTimeUnitsPerTick = 15;

void MSWtagPreamble();
// A tag's start after its arguments are read: the window selected, the preamble run.
struct MsgWin;
MsgWin* MSWbeginTag();
int32_t MSWcurFactor();    // the size factor of the current window's cell
void MSWmarkDirty();       // the current window's cell is drawn again
// A rectangle of the window cell's source surface filled with its colour key, clamped
// to the surface.
struct CellRec;
void MSWfillKey(const CellRec* cell, int64_t left, int64_t top, int64_t right, int64_t bottom);
// The window index of the running context's message window (0 when it has none).
bool MSWinReplay();  // the running context is the one replaying a past page

void MsgBlockOpen(VmToken* t);   // {
void MsgBlockClose(VmToken* t);  // }
void MsgOut(VmToken* t);

// pendingText references: a pool offset + 1 as the interpreter keeps them, or a text in
// the registers or in the running context's locals (byte offset + 1 under a tag).
constexpr uint32_t kPendingRegister = 0x40000000u;
constexpr uint32_t kPendingLocal = 0x20000000u;
