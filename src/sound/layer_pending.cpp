#include "sound/layer_pending.h"
#include "files/fpk.h"
int DSLloadTable(int, const char*) { return 0; }
int DSLplay(int, uint32_t) { return 0; }
int DSLstop(int) { return 1; }
int DSLgetStatus(int, uint32_t* s) { if (s) *s = 0; return 0; }
int DSLgetPlayPos(int) { return -1; }
int DSLsetVolume(int, int) { return 0; }
int DSLsetPan(int, int) { return 0; }
int OGGfileExists(const char* name) { return FPKexists(name); }
int OGGopen(int, const char*) { return 0; }
int OGGclose(int) { return 0; }
int OGGplay(int, const char*, int, int, int, int) { return 0; }
int OGGstop(int) { return 0; }
int OGGsetLoop(int, int, int) { return 0; }
int OGGsetVolume(int, int, int) { return 1; }
int OGGgetPosition(int) { return -1; }
int OGGdecodeToChannel(int) { return -1; }
void SNDpendingStaticLoop(int, int, int) {}
int SNDpendingOggPlays(int) { return 0; }
