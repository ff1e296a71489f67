// The Ogg channel layer: every sound channel n has its own pair of an Ogg stream and a
// streaming output bound to channel n. Effects and voices are decoded whole into the
// channel (open, decode, close); music streams through the output while it plays.
// Main thread only; every call that ends a stream returns after its decode thread ended.
#pragma once
#include <cstdint>
#include "sound/oggstream.h"
#include "sound/streamout.h"

// The decoder module's table: its init result and the pool functions.
struct OGGmoduleTable {
    int32_t initResult;
    void (*destroy)(OggStream*);
    void (*destroyAll)();
    OggStream* (*create)();
};
extern OGGmoduleTable OGGmodule;
extern OggStream* OGGmaster;
extern OggStream* OGGstreams[32];
extern StreamOut* OGGoutputs[32];

int OGGinit();
int OGGshutdown();
int OGGreinit();
int OGGfileExists(const char* name);
int OGGopen(int32_t ch, const char* name);
int OGGclose(int32_t ch);
int OGGplay(int32_t ch, const char* name, int32_t loopStart, int32_t loopEnd, int32_t volL, int32_t volR);
int OGGstop(int32_t ch);
int OGGsetLoop(int32_t ch, int32_t loopStart, int32_t loopEnd);
int OGGsetVolume(int32_t ch, int32_t left, int32_t right);
int32_t OGGgetPosition(int32_t ch);
int OGGdecodeToChannel(int32_t ch);
int32_t OGGnullCallback(int32_t event, int32_t value, void* user);

// Before each headless tick: waits (bounded) until every channel's decode thread has
// filled the ring or is idle, so that what is rendered does not depend on thread timing.
void OGGsettle();
