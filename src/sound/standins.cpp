#include "sound/standins.h"
#include "base/trace.h"

int32_t SoundAvailable;

int DSLcreate(PLTwindow, uint32_t) { TRACE("DSLcreate"); return 1; }
void DSLrelease() { TRACE("DSLrelease"); }
int OGGinit() { TRACE("OGGinit"); return 1; }
int OGGshutdown() { TRACE("OGGshutdown"); return 1; }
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
int OGGreinit() { TRACE("OGGreinit"); return 1; }
