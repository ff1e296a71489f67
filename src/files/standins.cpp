#include "files/standins.h"
#include "base/trace.h"

void MASKsetMode1(int32_t) { TRACE("MASKsetMode1"); }
void MASKsetMode2(int32_t) { TRACE("MASKsetMode2"); }
void MASKsetWord1(uintptr_t) { TRACE("MASKsetWord1"); }
int32_t FPKmount(const char*, int32_t) { TRACE("FPKmount"); return 0; }
void FPKunmountAll() { TRACE("FPKunmountAll"); }
void RNDseedTime() { TRACE("RNDseedTime"); }
void RNDmtSeedTime() { TRACE("RNDmtSeedTime"); }
