/*
 * Fills the extended part of the kernel table from a fixed list of mode and function pairs, so
 * that drawing code can pick an effect by its mode number.
 */
#include "effects/kernels.h"
#include "effects/blur.h"
#include "effects/displace.h"
#include "effects/line.h"
#include "effects/mask.h"
#include "effects/maskrange.h"
#include "effects/meshwarp.h"
#include "effects/mosaic.h"
#include "effects/multidraw.h"
#include "effects/palmap.h"
#include "effects/rasterdraw.h"
#include "effects/rotate.h"
#include "effects/wave.h"
#include "graphics/blt.h"

void EFXinstallKernels() {
    struct Slot {
        int32_t mode;
        BLTkernel kernel;
    };
    static constexpr Slot kSlots[] = {
        {1, BLTwave},       {2, BLTmaskAlpha},  {3, BLTrotate},         {6, BLTline},
        {7, BLTpolyline},   {15, BLTmultiDraw}, {18, BLTdisplace},      {19, BLTpalette},
        {20, BLTmosaic},    {21, BLTmeshWarp},  {22, BLTrasterTable},   {23, BLTblur},
        {29, BLTnumber},    {34, BLTmaskRange}, {35, BLTmaskAlphaAt},
    };
    // Modes count from kKernelExtBase, and BLTpolyline asks for its segment kernel by the same
    // sum.
    for (const Slot& s : kSlots) BLTkernelsMMX[kKernelExtBase + s.mode] = s.kernel;
}
