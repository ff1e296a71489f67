#include "effects/rasterdraw.h"
#include <cstring>
#include "effects/efftable.h"
#include "effects/raster.h"
#include "effects/wave.h"

int32_t BLTrasterTable(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                       int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*,
                       int32_t, int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t,
                       uint32_t colourKey) {
    BLTrowFrame fr;
    int32_t result;
    if (!BLTrowFrameInit(&fr, dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, toneAdd, colourKey,
                         &result))
        return result;
    if (!extParams) return 1;
    const int32_t* e = extParams;
    // Only records inside the table are read: a row whose record lies past it, or every
    // row of an empty slot, is not drawn (the original read on past the table).
    const int64_t records = TBLcount(e[0], kRasterRecordBytes);
    for (int64_t k = fr.first; k < fr.last; k++) {
        const int64_t index = (int64_t)e[1] + k;
        if (index < 0 || index >= records) continue;
        int16_t rec[3];
        std::memcpy(rec, TBLat(e[0], index * kRasterRecordBytes, kRasterRecordBytes), sizeof rec);
        const int32_t key = rec[2];
        if (key < e[2] || key > e[3]) continue;
        const bool shifted = e[4] <= key && key <= e[5];
        BLTrowDraw(fr, k, shifted ? rec[0] : 0, shifted ? rec[1] : 0);
    }
    return 1;
}
