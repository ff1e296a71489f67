/*
 * Works out a new mode word in a local and stores it once, with the skip and auto bits matched to
 * their requests.
 */
#include "script/modeflags.h"
#include "script/vmstack.h"

uint32_t VmModeFlags = kModeFlagsStart;
int32_t ReplayContext = -1;

bool VMreplayGuard() { return (VmModeFlags & MF_REPLAY) && ReplayContext == VmRunningContext; }

void PAGEsetModeFlags(uint32_t bits, int32_t mode) {
    uint32_t v;
    if (mode == 1) v = VmModeFlags | bits;
    else if (mode == 2) v = VmModeFlags & ~bits;
    else v = bits;
    // Dropping a request leaves MF_RUNNING as it was.
    if (v & MF_AUTOREQ) v |= MF_AUTO | MF_RUNNING;
    else v &= ~MF_AUTO;
    if (v & MF_SKIPREQ) VmModeFlags = v | MF_SKIP | MF_RUNNING;
    else VmModeFlags = v & ~MF_SKIP;
}

void PAGEresetModeFlags() { VmModeFlags = kModeFlagsStart; }
