// Stand-ins for the sound and movie modules not built yet.
#pragma once
#include <cstdint>
#include "platform/platform.h"

extern int32_t SoundAvailable;  // 1 once the channel layer started
int DSLcreate(PLTwindow window, uint32_t formatBit);
void DSLrelease();
int OGGinit();
int OGGshutdown();
int MOVinit();
int MOVpollEvents();
void MOVreset();
// The movie slot of the playing movie bound to a surface, or -1; its draw lock.
int32_t MOVfindBySurface(int32_t surface);
void MOVenterLock(int32_t slot);
void MOVleaveLock(int32_t slot);

// Movies around a display switch and the close box; the stream layer's window.
void MOVsuspendAll();
void MOVresumeAll();
void MOVclose(int32_t slot);  // -1: all
int32_t MOVanyPlaying();
extern int32_t MOVclosing;  // set while a movie slot is being closed
int OGGreinit();

extern int32_t MOVstandinPlaying;          // test control: what MOVanyPlaying reports
