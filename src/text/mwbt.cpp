/*
 * Finds the button under the pointer from colour-coded hit maps and turns the script's button
 * masks into picture frames. MWBTSet fills the table that MWBTUpdate walks on each run, and
 * MWBTstate ranks the masks for it. The hover result passes between runs through variables 94 and
 * 95.
 */
#include "text/mwbt.h"

#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/dispcmd.h"
#include "graphics/surface.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "text/menu.h"

MwbtButton MwbtTable[kMwbtButtons];

namespace {
uint32_t var(int32_t n) { return (uint32_t)GlobalVars[n]; }
uint32_t enabledButtons() { return var(90) & ~var(96); }
}  // namespace

int32_t MWBTstate(int32_t b) {
    // Masking b keeps the shift defined for a number outside 0-31. Variable 98 outranks 97, and
    // both outrank the enabled test, so a button disabled in 96 can still be in state 2 or 3.
    const uint32_t bit = 1u << (b & 31);
    if (var(98) & bit) return 3;
    if (var(97) & bit) return 2;
    return (enabledButtons() & bit) ? 1 : 0;
}

void MWBTreset() {
    for (MwbtButton& b : MwbtTable) b = MwbtButton{};
}

void MWBTSet(VmToken* t) {
    const int32_t b = VMargIntOr(t, -1), cell = VMargIntOr(t), frame = VMargIntOr(t), region = VMargIntOr(t);
    if (VMreplayGuard() || b < 0 || b >= kMwbtButtons) return;
    MwbtTable[b] = MwbtButton{cell, frame, region};
}

void MWBTUpdate(VmToken* t) {
    int32_t n = VMargIntOr(t);
    uint32_t masks[4];
    for (uint32_t& m : masks) m = (uint32_t)VMargIntOr(t);
    const uint32_t flags = (uint32_t)VMargIntOr(t);
    if (VMreplayGuard()) return;
    // Counts past the table walk the table (the original read past it).
    n = n < 0 ? 0 : n > kMwbtButtons ? kMwbtButtons : n;
    // The last hover must be kept before 94 is cleared: the move sound plays only for a button
    // absent from it.
    GlobalVars[95] = GlobalVars[94];
    GlobalVars[94] = 0;

    // The hit map: the first button whose region pixel names a button; a region cell
    // already tested without a hit is not read again.
    uint32_t hit = 0;
    bool tested = false;
    int32_t lastMiss = 0;
    for (int32_t b = 0; b < n; b++) {
        const int32_t region = MwbtTable[b].region;
        if (tested && region == lastMiss) continue;
        // Pixel values carry a button number from 1 in bits 2-7: 12 gives 3, which is bit 2, and 0
        // is a miss.
        const uint32_t v = (DSPcellPixelAtMouse(region) >> 2) & 63;
        if (v != 0) {
            hit = 1u << ((v - 1) & 31);
            break;
        }
        tested = true;
        lastMiss = region;
    }
    uint32_t hovered = hit & enabledButtons();

    for (int32_t b = 0; b < n; b++) {
        const MwbtButton& bt = MwbtTable[b];
        if (!CELLget(bt.cell)) continue;
        const uint32_t bit = 1u << b;
        const int32_t state = MWBTstate(b);
        // The four masks are indexed by state, so a button can accept hover in one state and not
        // in another.
        if (!(masks[state] & bit)) hovered &= ~bit;
        // Frames come in pairs per state, plain then hovered: state 2 under the pointer shows
        // frameBase + 5.
        int32_t offset = 2 * state;
        if (hovered & bit) {
            offset++;
            if ((flags & 0x40000) && !(var(95) & bit)) MENUplayMove();
        }
        DXGLsetCellFrame(bt.cell, WRAPadd(bt.frameBase, offset), -1);  // the base comes from the script
    }
    GlobalVars[94] = (int32_t)hovered;
}
