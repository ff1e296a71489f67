// Waits, conditional jumps, the structured blocks laid out by the compiler's block
// table (If2/Else/EndIf, Switch/Case/EndSwitch, Continue, Break), the counted loop,
// SkipReset and FileExist.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kTickUnits = 15;  // a wait timer counts 15 per logic tick
extern int32_t VmSwitchValue;       // one for the whole engine, written by Switch

// The shared timer step of the timed commands: frames < 0 clears the timer (no wait);
// a timer not running starts at 15 * frames, a running one counts down by 15. True
// while the command must run again at the next tick.
bool VMtimerStep(int32_t* timer, int32_t frames);

void Wait(VmToken* t);
void WaitR(VmToken* t);
void If(VmToken* t);
void On(VmToken* t);
void If2(VmToken* t);
void Else(VmToken* t);
void Switch(VmToken* t);
void Case(VmToken* t);
void Continue(VmToken* t);
void Break(VmToken* t);
void Loop(VmToken* t);
void SkipReset(VmToken* t);
void FileExist(VmToken* t);
