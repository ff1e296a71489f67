// The reading modes' commands and the replay of a past page: IMsgDisp calls into the
// page's script at its IPageStart and records the running context as the replaying
// one; while that holds, guarded commands return after reading their arguments.
#pragma once
#include <cstdint>
#include "script/modeflags.h"
#include "text/pagestate.h"

struct VmToken;

// The replay's context is script/modeflags (bit 0x800 of the mode word says a replay runs);
// its window, target and page kind are text/pagestate.

// Selects colour table 5 on the replay's target page, else 3.
void PAGEreplayPalette();

void PAGEresetReplay();

void ISkipGet(VmToken* t);
void ISkipSet(VmToken* t);
void IGblPageMode(VmToken* t);
void IMsgDisp(VmToken* t);

// The running context replays and the replay's page counter equals its target index.
bool TXTisReplayTarget();
