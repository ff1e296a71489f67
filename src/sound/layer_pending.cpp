// Link stand-ins for the channel layers until their sources are merged.
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "files/fpk.h"
// Keeps a zero-initialised channel table that can be looked up, while loads, opens and plays
// report failure and position queries give -1, so callers run silent.
DSLChannel DSLChannels[kDSLchannels];
DSLChannel* DSLgetChannel(int32_t ch) { return ch >= 0 && ch < kDSLchannels ? &DSLChannels[ch] : nullptr; }
int DSLloadTable(int32_t, const char*) { return 0; }
int DSLplay(int32_t, uint32_t) { return 0; }
int DSLstop(int32_t) { return 1; }
// Clears the status before failing, so a caller that ignores the result still reads not playing.
int DSLgetStatus(int32_t, uint32_t* s) { if (s) *s = 0; return 0; }
int32_t DSLgetPlayPos(int32_t) { return -1; }
int DSLsetVolume(int32_t, int32_t) { return 0; }
int DSLsetPan(int32_t, int32_t) { return 0; }
OggStream* OGGstreams[32];
// Passes on the real FPKexists result, so a name can be reported present although OGGopen still
// returns 0 for it.
int OGGfileExists(const char* name) { return FPKexists(name); }
int OGGopen(int32_t, const char*) { return 0; }
int OGGclose(int32_t) { return 0; }
int OGGplay(int32_t, const char*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int OGGstop(int32_t) { return 0; }
int OGGsetLoop(int32_t, int32_t, int32_t) { return 0; }
int OGGsetVolume(int32_t, int32_t, int32_t) { return 1; }
int32_t OGGgetPosition(int32_t) { return -1; }
int OGGdecodeToChannel(int32_t) { return -1; }
