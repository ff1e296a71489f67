/*
 * Holds MsgModeWord, which reset zeroes; the emitter call only traces.
 */
#include "save/standins.h"
#include "base/trace.h"
#include "script/interp.h"
#include <cstring>

int32_t MsgModeWord;

void SAVrestoreEmitter(const uint8_t*) { TRACE("SAVrestoreEmitter"); }

void SAVresetStandins() {
    MsgModeWord = 0;
}
