// Temporary declarations of the channel layers until they are merged.
#pragma once
#include <cstdint>
int DSLloadTable(int ch, const char* fileName);
int DSLplay(int ch, uint32_t flags);
int DSLstop(int ch);
int DSLgetStatus(int ch, uint32_t* status);
int DSLgetPlayPos(int ch);
int DSLsetVolume(int ch, int percent);
int DSLsetPan(int ch, int percent);
int OGGfileExists(const char* name);
int OGGopen(int ch, const char* name);
int OGGclose(int ch);
int OGGplay(int ch, const char* name, int loopStart, int loopEnd, int volL, int volR);
int OGGstop(int ch);
int OGGsetLoop(int ch, int loopStart, int loopEnd);
int OGGsetVolume(int ch, int l, int r);
int OGGgetPosition(int ch);
int OGGdecodeToChannel(int ch);
// Static-buffer loop set-up of a loaded channel and the stream state.
void SNDpendingStaticLoop(int ch, int loopStart, int loopEnd);
int SNDpendingOggPlays(int ch);
