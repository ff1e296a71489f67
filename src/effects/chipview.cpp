/*
 * Turns slot words into what the screen needs: an emitter's orbit becomes the camera, and a
 * particle's point becomes the position, sort order and scale of its cells. Projection reads the
 * shared view state, so the view and camera must be set beforehand.
 */
#include "effects/chipview.h"
#include <algorithm>
#include "base/checked.h"
#include "effects/chip.h"
#include "graphics/matrix.h"
#include "files/fptrig.h"
#include "graphics/cell.h"
#include "graphics/view.h"

CellRec* CHIPcell(int32_t n) { return n >= 0 && n < kCellCount ? CELLget(n) : nullptr; }

void CHIPhiddenPush(CellRec* c) {
    if (ChipModeWord != 1 || !c) return;
    if (c->showDepth >= 0 && c->showDepth < 3) c->showStack[c->showDepth++] = c->shown;
    c->shown = 0;
    c->dirty = 1;
}

int32_t CHIPresetView(int32_t) {
    DXGLsetView(0.0f, 0.0f, 1.0f, 1.0f, 5000.0f);
    DXGLsetFov(1.0f);
    return 1;
}

int32_t CHIPsetCamera(int32_t i) {
    const ChipSlot* s = CHIPget(i);
    if (!s) return 0;
    const int32_t* p = s->w;
    const int64_t cosPitch = FIXcos(p[46]), sinPitch = FIXsin(p[46]);
    const int64_t cosYaw = FIXcos(p[47]), sinYaw = FIXsin(p[47]);
    // Exact products: a sine and a cosine of -1 and 1 times the lowest radius pass 2^63.
    const int32_t x = WRAPadd(p[43], (int32_t)(((__int128)(sinYaw * cosPitch) * p[49]) >> 32));
    // One 16.16 factor needs a shift of 16, the two in x and z a shift of 32: a yaw sine of 0.5, a
    // pitch cosine of 1.0 and a radius of 768 give 384.
    const int32_t y = WRAPadd(p[44], (int32_t)((sinPitch * p[49]) >> 16));
    const int32_t z = WRAPadd(p[45], (int32_t)(((__int128)(cosYaw * cosPitch) * p[49]) >> 32));
    const float point[3] = {(float)x / 256.0f, (float)y / 256.0f, (float)z / 256.0f};
    // 2 pi / 65536: a full turn is 65536 units.
    const float toRadians = 9.58738e-5f;
    const float angles[3] = {(float)p[46] * toRadians, (float)p[47] * toRadians, (float)p[48] * toRadians};
    DXGLsetCamera(point, (float)p[49] / 256.0f, angles);
    return 1;
}

int32_t CHIPproject(int32_t i) {
    const ChipSlot* s = CHIPget(i);
    if (!s) return INT32_MIN;
    const int32_t* p = s->w;
    const ViewStateRec& vs = ViewState;
    float v[4] = {(float)p[39] / 256.0f, (float)p[40] / 256.0f, (float)p[41] / 256.0f, 1.0f};
    MTXtransform(v, v, vs.view);
    // A point one unit to the side at the same view depth; its projected x measures the
    // perspective scale. It must be taken before v is projected.
    float u[4] = {1.0f, 0.0f, v[2], 1.0f};
    MTXtransformNormalize(v, v, vs.projection);
    MTXtransformNormalize(u, u, vs.projection);
    const float left = (float)vs.offsetX, top = (float)vs.offsetY;
    const float x = vs.scaleX * v[0] * 800.0f + left;
    const float y = vs.scaleY * v[1] * 600.0f + top;
    // The divisor is 800 * 65536, so word 101 acts as a 16.16 factor: with left at 0, 0.5 * 800 *
    // 131072 / 52428800 = 1.0.
    const float scale = (vs.scaleX * u[0] * 800.0f + left) * (float)p[101] * (float)(1.0 / 52428800.0);
    const bool inDepth = v[2] >= -1.0f && v[2] <= 1.0f;
    int32_t z = 0;
    if (inDepth) {
        const int64_t z0 = p[15];
        // Blends from word 15 at depth 0 to word 18 at 1 and word 21 at -1: 70, 45 and 95 in the
        // sprite preset.
        z = v[2] >= 0.0f ? WRAPadd(p[15], F2Itrunc((float)(p[18] - z0) * v[2]))
                         : WRAPsub(p[15], F2Itrunc((float)(p[21] - z0) * v[2]));
    }
    int32_t result = INT32_MIN;
    bool first = true;
    // Only cells 0-1499 of the range: its words come from scripts.
    const int32_t lo = std::max(p[kChipCellFirst], 0), hi = std::min(p[kChipCellEnd], kCellCount);
    for (int32_t c = lo; c < hi; c++) {
        CellRec* cell = CELLget(c);
        if (!cell) continue;
        if (inDepth) {
            // Adding half of 800 and 600 puts a projected 0 at the page's middle.
            cell->posX = F2Itrunc(x + 400.0f);
            cell->posY = F2Itrunc(y + 300.0f);
            // The order word is the sort key; the cell's z position is left alone.
            cell->priority = z;
            cell->scaleX = cell->scaleY = scale;
            cell->shown = 1;
        } else {
            cell->shown = 0;
        }
        cell->dirty = 1;
        CHIPhiddenPush(cell);
        // Reported even when out of range: a depth of 1.2 returns 78643, which depthFade hides.
        if (first) result = F2Itrunc(v[2] * 65536.0f);
        first = false;
    }
    return result;
}
