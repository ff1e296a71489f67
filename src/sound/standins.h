// Stand-ins for the sound and movie modules not built yet.
#pragma once
#include <cstdint>
#include "platform/platform.h"

int SNDloadChannel(const char* name, int ch);
int SNDplaySysVoice(int ch, int character, int selector);
int SNDisSysVoiceBusy(int x);
int MOVinit();
int MOVpollEvents();
void MOVreset();
// The movie slot of the playing movie bound to a surface, or -1; its draw lock.
int32_t MOVfindBySurface(int32_t surface);
void MOVenterLock(int32_t slot);
void MOVleaveLock(int32_t slot);

// Test control: how many polls channel 7 stays busy after an exit voice (-1 = for ever).
extern int32_t SNDstandinVoiceBusyPolls;
// Test record: the arguments of the last SNDplaySysVoice (channel, character, selector).
extern int32_t SNDstandinLastSysVoice[3];

// Movies around a display switch and the close box.
void MOVsuspendAll();
void MOVresumeAll();
void MOVclose(int32_t slot);  // -1: all
int32_t MOVanyPlaying();
extern int32_t MOVclosing;  // set while a movie slot is being closed
// Master volumes in percent, left and right.
void SNDsetBgmMaster(int32_t left, int32_t right);
void SNDsetSeMaster(int32_t left, int32_t right);
void SNDsetVoiceMaster(int32_t left, int32_t right);

extern int32_t MOVstandinPlaying;          // test control: what MOVanyPlaying reports
extern int32_t SNDstandinMasters[3][2];    // test record: music, effects, voices
