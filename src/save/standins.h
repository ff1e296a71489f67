// Stand-ins for the parts of the save system not built yet.
#pragma once
#include <cstdint>
#include "save/global.h"
#include "save/history.h"
#include "save/modeflags.h"
#include "save/registry.h"
#include "save/skip.h"

#include "save/ring.h"
#include "save/slotsave.h"

// Re-creates the saved particle emitter (408 bytes) after a restore: particles are not
// built yet, so nothing.
void SAVrestoreEmitter(const uint8_t* chipSlot);

// The mode word of the state.
extern int32_t MsgModeWord;

void SAVresetStandins();
