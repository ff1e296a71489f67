#include "sound/standins.h"
#include "base/trace.h"

int32_t SNDstandinVoiceBusyPolls;
int32_t SNDstandinLastSysVoice[3];

int SNDloadChannel(const char*, int) { TRACE("SNDloadChannel"); return 0; }
int SNDplaySysVoice(int ch, int character, int selector) {
    TRACE("SNDplaySysVoice");
    SNDstandinLastSysVoice[0] = ch;
    SNDstandinLastSysVoice[1] = character;
    SNDstandinLastSysVoice[2] = selector;
    return 0;
}
int SNDisSysVoiceBusy(int) {
    TRACE("SNDisSysVoiceBusy");
    if (SNDstandinVoiceBusyPolls == 0) return 0;
    if (SNDstandinVoiceBusyPolls > 0) SNDstandinVoiceBusyPolls--;
    return 1;
}
int MOVinit() { TRACE("MOVinit"); return 1; }
int MOVpollEvents() { TRACE("MOVpollEvents"); return 0; }
void MOVreset() { TRACE("MOVreset"); }
int32_t MOVfindBySurface(int32_t) { return -1; }
void MOVenterLock(int32_t) {}
void MOVleaveLock(int32_t) {}

int32_t MOVclosing;
int32_t MOVstandinPlaying;
int32_t SNDstandinMasters[3][2];
void MOVsuspendAll() { TRACE("MOVsuspendAll"); }
void MOVresumeAll() { TRACE("MOVresumeAll"); }
void MOVclose(int32_t) {
    TRACE("MOVclose");
    MOVstandinPlaying = 0;
}
int32_t MOVanyPlaying() { return MOVstandinPlaying; }
void SNDsetBgmMaster(int32_t l, int32_t r) { SNDstandinMasters[0][0] = l, SNDstandinMasters[0][1] = r; }
void SNDsetSeMaster(int32_t l, int32_t r) { SNDstandinMasters[1][0] = l, SNDstandinMasters[1][1] = r; }
void SNDsetVoiceMaster(int32_t l, int32_t r) { SNDstandinMasters[2][0] = l, SNDstandinMasters[2][1] = r; }
