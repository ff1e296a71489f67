// Stand-ins for the sound and movie modules not built yet.
#pragma once
#include <cstdint>
#include "platform/platform.h"

int MOVinit();
int MOVpollEvents();
void MOVreset();
// The movie slot of the playing movie bound to a surface, or -1; its draw lock.
int32_t MOVfindBySurface(int32_t surface);
void MOVenterLock(int32_t slot);
void MOVleaveLock(int32_t slot);

// Movies around a display switch and the close box.
void MOVsuspendAll();
void MOVresumeAll();
void MOVclose(int32_t slot);  // -1: all
int32_t MOVanyPlaying();
extern int32_t MOVclosing;  // set while a movie slot is being closed

extern int32_t MOVstandinPlaying;          // test control: what MOVanyPlaying reports
