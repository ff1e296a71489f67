/*
 * Only the playing flag is live: MOVanyPlaying reports it and MOVclose clears it for whatever slot
 * it is given, while the other functions return fixed results or nothing.
 */
#include "sound/standins.h"
#include "base/trace.h"

int MOVinit() { TRACE("MOVinit"); return 1; }
int MOVpollEvents() { TRACE("MOVpollEvents"); return 0; }
void MOVreset() { TRACE("MOVreset"); }
int32_t MOVfindBySurface(int32_t) { return -1; }
void MOVenterLock(int32_t) {}
void MOVleaveLock(int32_t) {}

int32_t MOVclosing;
int32_t MOVstandinPlaying;
void MOVsuspendAll() { TRACE("MOVsuspendAll"); }
void MOVresumeAll() { TRACE("MOVresumeAll"); }
void MOVclose(int32_t) {
    TRACE("MOVclose");
    MOVstandinPlaying = 0;
}
int32_t MOVanyPlaying() { return MOVstandinPlaying; }
