// Stand-ins for the parts of the save system not built yet.
#pragma once
#include <cstdint>
#include "save/global.h"
#include "save/history.h"
#include "save/modeflags.h"
#include "save/registry.h"
#include "save/skip.h"

int32_t SAVperformLoad();
int32_t SAVcaptureThumbnail();
void SAVpushMemorySave();

// The thumbnail block of the current state image (112 x 84 pixels of B, G, R).
extern uint8_t SAVstateThumbnail[112 * 84 * 3];

// The mode word of the state.
extern int32_t MsgModeWord;

void SAVresetStandins();

// Test control: what SAVcaptureThumbnail reports.
extern int32_t SAVstandinThumbResult;
