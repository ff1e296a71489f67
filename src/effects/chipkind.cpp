/*
 * Brings particles to life and moves them on, driven by the numbered words of their slots. An
 * emission copies the emitter's slot into a new one, picks a start position and runs the
 * particle's own create kind, which claims a display cell and projects it. Each later particle
 * update moves the words, projects the result onto the cell and ends in the checks that may free
 * the slot. Words 39 to 41 must be filled before a projection, since that is the point it reads.
 */
#include "effects/chipkind.h"
#include <initializer_list>
#include "base/checked.h"
#include "effects/chip.h"
#include "effects/chipview.h"
#include "graphics/extprm.h"
#include "files/fptrig.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/surface.h"

namespace {

int32_t rnd(int32_t n) { return (int32_t)RNDnext((uint32_t)n); }
// A value times a 16.16 sine or cosine, on the exact product.
int32_t fix(int32_t v, int32_t f) { return (int32_t)(((int64_t)v * f) >> 16); }
void add(int32_t& w, int32_t v) { w = WRAPadd(w, v); }
// A jitter of 0 draws no random number, so switching one on or off shifts the draws that later
// steps receive.
void addJitter(int32_t& w, int32_t j) {
    if (j != 0) add(w, rnd(j));
}

// Adds radius times the sines and cosines that byte b selects (bit 2 cos a1, 3 sin a1,
// 4 cos a2, 5 sin a2, 6 cos a3, 7 sin a3).
void modulate(int32_t& w, uint32_t b, int32_t radius, const int32_t* angles) {
    // With no factor selected the loop would leave m at the full radius and add it unscaled; the
    // two low bits select nothing.
    if ((b & 0xFC) == 0) return;
    int64_t m = radius;
    // The selected factors multiply together. The sprite preset's word 55, 0x880048, gives x the
    // byte 0x48 (bits 3 and 6: radius times sin a1 times cos a3), y 0, and z 0x88 (bits 3 and 7:
    // sin a1 times sin a3).
    for (int bit = 2; bit < 8; bit++) {
        if (!(b & (1u << bit))) continue;
        const int32_t a = angles[(bit - 2) / 2];
        m = (m * (bit & 1 ? FIXsin(a) : FIXcos(a))) >> 16;
    }
    add(w, (int32_t)(uint32_t)(uint64_t)m);
}
uint32_t byteOf(int32_t word, int k) { return ((uint32_t)word >> (8 * k)) & 0xFF; }

void hide(CellRec* c) {
    c->shown = 0;
    c->dirty = 1;
}

// d is a depth times 65536. The last quarter fades linearly: 57344 gives 8192 * 255 / 16384 = 127.
// Negative values, including the INT32_MIN of a range without cells, get full opacity.
void depthFade(CellRec* c, int32_t d) {
    if (d > 65536) hide(c);
    else if (d > 49152) c->opacity = (int32_t)(((int64_t)(65536 - d) * 255) / 16384);
    else c->opacity = 255;
}

// Negated as unsigned, so that INT32_MIN does not overflow.
uint32_t absOf(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

// Its world position back into the projected point.
void copyPositionToPoint(int32_t* p) {
    for (int k = 0; k < 3; k++) p[39 + k] = p[43 + k];
}

// --- create kinds

int32_t spawn(int32_t ei) {
    // Only an emitter emits: a particle running spawn would recurse through its copied
    // particle kind.
    if (!CHIPisEmitter(ei)) return 0;
    const int32_t n = CHIPallocSlot(ei);
    if (n < 1) return 0;
    const int32_t* e = ChipTable[ei].w;
    int32_t* p = ChipTable[n].w;
    // Overwrites the index and root that CHIPallocSlot wrote. The root still comes out right,
    // because an emitter's root word is its own number; the index has to be set again.
    ChipTable[n] = ChipTable[ei];
    p[kChipIndex] = n;
    // The copy's word 10 is the emitter's cursor, a cell this particle does not own.
    p[kChipCell] = -1;
    // The hex digits stand for x, y and z from the lowest up. Axes selected together are spread by
    // sines and cosines of random angles, the others draw straight from their box: the presets'
    // 0x101 scatters x and z around the origin and leaves y plain.
    const int32_t shape = e[32];
    // Words 33 to 35 are the low bounds and 36 to 38 the high ones: a draw on the difference,
    // moved up by the low bound.
    auto b = [&](int axis) { return WRAPadd(rnd(WRAPsub(e[36 + axis], e[33 + axis])), e[33 + axis]); };
    bool set[3] = {false, false, false};
    int32_t pos[3] = {0, 0, 0};
    if (shape == 0x111) {
        const int32_t bx = b(0), by = b(1), bz = b(2), t = rnd(65536), q = rnd(65536);
        pos[0] = fix(fix(bx, FIXcos(t)), FIXcos(q));
        pos[1] = fix(by, FIXsin(t));
        pos[2] = fix(bz, FIXsin(q));
        set[0] = set[1] = set[2] = true;
    } else if ((shape & 0xFF) == 0x11) {
        const int32_t bx = b(0), by = b(1), t = rnd(65536);
        pos[0] = fix(bx, FIXcos(t));
        pos[1] = fix(by, FIXsin(t));
        set[0] = set[1] = true;
    } else if ((shape & 0xFF0) == 0x110) {
        const int32_t by = b(1), bz = b(2), t = rnd(65536);
        pos[1] = fix(by, FIXcos(t));
        pos[2] = fix(bz, FIXsin(t));
        set[1] = set[2] = true;
    } else if ((shape & 0xF0F) == 0x101) {
        // z is drawn before x here. The order decides which random number each value receives, so
        // swapping them changes the positions a given sequence yields.
        const int32_t bz = b(2), bx = b(0), t = rnd(65536);
        pos[2] = fix(bz, FIXcos(t));
        pos[0] = fix(bx, FIXsin(t));
        set[2] = set[0] = true;
    }
    for (int k = 0; k < 3; k++)
        if (!set[k]) pos[k] = b(k);
    for (int k = 0; k < 3; k++) p[43 + k] = pos[k];
    // A create kind returning 0, as when the emitter's range has no free cell, gives the slot back
    // at once, so no half-made particle stays in the table.
    if (CHIPrunCreateKind(e[kChipParticleKind], n) == 0) {
        CHIPfreeSlot(n);
        return 0;
    }
    return 1;
}

// Steps shared by the sprite, twinkle and trail creation: the particle's cell from its
// emitter's range, and its own range (that cell up to the step after it).
CellRec* takeCell(int32_t* p) {
    // The search runs on the root, whose word 10 is the cursor. On failure the particle's own word
    // 10 becomes -1, so freeing its slot releases no cell.
    const int32_t c = CHIPallocCell(p[kChipRoot]);
    p[kChipCell] = c;
    if (c < 0) return nullptr;
    p[kChipCellFirst] = c;
    // With cell 40 and a step of 4 the range is 40 to 43, and CHIPproject moves the existing cells
    // in it together.
    p[kChipCellEnd] = WRAPadd(p[kChipCellStep], c);
    return CELLget(c);
}

// A surface with a cell table supplies frame word 96; otherwise the whole picture is used, its
// origin at the centre. A missing surface does not fail the creation: the cell is still returned.
CellRec* takeSpriteCell(int32_t* p) {
    CellRec* cell = takeCell(p);
    if (!cell) return nullptr;
    cell->srcSurface = p[95];
    if (const DXGLSurface* s = DXGLsurf(p[95])) {
        if (s->cellTable) {
            DXGLsetCellFrame(p[kChipCell], p[96], -1);
        } else {
            cell->srcX = cell->srcY = 0;
            cell->srcW = s->width;
            cell->srcH = s->height;
            cell->originX = s->width / 2;
            cell->originY = s->height / 2;
        }
    }
    cell->blendMode = 2;
    cell->opacity = 255;
    return cell;
}

int32_t initSprite(int32_t i) {
    int32_t* p = ChipTable[i].w;
    CellRec* cell = takeSpriteCell(p);
    if (!cell) return 0;
    p[48] = rnd(65536);
    copyPositionToPoint(p);
    depthFade(cell, CHIPproject(i));
    CHIPhiddenPush(cell);
    return 1;
}

int32_t initTwinkle(int32_t i) {
    int32_t* p = ChipTable[i].w;
    if (!takeSpriteCell(p)) return 0;
    p[48] = rnd(65536);
    // Word 48 serves first as the heading of the x and z speeds and is redrawn below. The speeds
    // double the draw: with word 57 at -8, a draw of 3 and a cosine of 1.0 give 3 * 65536 * 2 >>
    // 16 = 6.
    const int32_t a = (int32_t)absOf(p[57]);
    p[56] = WRAPmul(WRAPmul(rnd(a), FIXcos(p[48])), 2) >> 16;
    p[58] = WRAPmul(WRAPmul(rnd(a), FIXsin(p[48])), 2) >> 16;
    p[48] = rnd(65536);
    p[100] = rnd(65536);
    copyPositionToPoint(p);
    CHIPproject(i);
    return 1;
}

// The trail's five points (x slot, y slot), oldest first after the start point.
constexpr int32_t kTrailPoint[5][2] = {{2, 3}, {4, 5}, {9, 10}, {11, 12}, {13, 14}};

int32_t initTrail(int32_t i) {
    int32_t* p = ChipTable[i].w;
    CellRec* cell = takeCell(p);
    if (!cell) return 0;
    cell->blendMode = 0;
    cell->opacity = 255;
    const uint32_t h = EXTprmAlloc(p[kChipCell]);
    cell->extHandle = h;
    cell->extMode = 7;  // the thick-line kernel
    EXTprmOp(h, 1, 0x000FFFFF, 0);
    EXTprmOp(h, 6, 1, 0);
    EXTprmOp(h, 7, 0, 0);
    EXTprmOp(h, 8, 0, 0);
    p[48] = rnd(65536);
    // Here the speed is an eighth of the draw: 40 gives 5 before the cosine, and draws below 8
    // give no speed.
    const int32_t a = (int32_t)absOf(p[57]);
    p[56] = WRAPmul((int32_t)((uint32_t)rnd(a) >> 3), FIXcos(p[48])) >> 16;
    p[58] = WRAPmul((int32_t)((uint32_t)rnd(a) >> 3), FIXsin(p[48])) >> 16;
    copyPositionToPoint(p);
    CHIPproject(i);
    // All five points start on the projected position, so the line has no length until updates
    // pull them apart.
    for (const int32_t* xy : {kTrailPoint[0], kTrailPoint[1], kTrailPoint[2], kTrailPoint[3], kTrailPoint[4]}) {
        EXTprmOp(h, xy[0], cell->posX, 0);
        EXTprmOp(h, xy[1], cell->posY, 0);
    }
    return 1;
}

// --- update kinds

int32_t updateCamera(int32_t i) { return CHIPsetCamera(i); }

// The end of every particle update: death outside the world box, hiding outside the
// screen box, the hidden-mode push.
int32_t tail(int32_t i) {
    const int32_t* p = ChipTable[i].w;
    for (int k = 0; k < 3; k++) {
        // Words 26 to 31 are low and high bounds in pairs, both inclusive, tested against the
        // position and not the projected point. Freeing clears the slot behind p, so return at
        // once.
        if (p[43 + k] < p[26 + 2 * k] || p[43 + k] > p[27 + 2 * k]) {
            CHIPfreeSlot(i);  // frees its cell too
            return 0;
        }
    }
    CellRec* cell = CHIPcell(p[kChipCell]);
    if (!cell) return 1;
    // Leaving the screen box does not end the particle: the next projection shows the cell again
    // when its depth is in range.
    if (cell->posX < p[22] || cell->posX > p[23] || cell->posY < p[24] || cell->posY > p[25]) hide(cell);
    CHIPhiddenPush(cell);
    return 1;
}

// Steps 1 to 3 of the sprite and twinkle updates; null when the particle freed itself.
CellRec* moveParticle(int32_t i) {
    int32_t* p = ChipTable[i].w;
    // A particle whose cell is gone ends here, at its next update; tail merely skips such a cell.
    if (!CHIPcell(p[kChipCell])) {
        CHIPfreeSlot(i);
        return nullptr;
    }
    CHIPmove(i);
    // Word 61 is both the step added to word 48 and the third angle of word 55's modulation, so a
    // redraw turns the sprite preset's drift in x and z.
    if (rnd(100) == 0) p[61] = rnd(65536);
    return CHIPcell(p[kChipCell]);
}

int32_t updateSprite(int32_t i) {
    CellRec* cell = moveParticle(i);
    if (!cell) return 0;
    depthFade(cell, CHIPproject(i));
    CHIPhiddenPush(cell);
    return tail(i);
}

int32_t updateTwinkle(int32_t i) {
    CellRec* cell = moveParticle(i);
    if (!cell) return 0;
    CHIPproject(i);
    int32_t* p = ChipTable[i].w;
    add(p[100], rnd(512));
    // Phase 0 gives 127 and the sine's peak 127 + 128 = 255.
    cell->opacity = 127 + ((FIXsin(p[100]) * 128) >> 16);
    return tail(i);
}

int32_t updateTrail(int32_t i) {
    int32_t* p = ChipTable[i].w;
    CellRec* cell = CHIPcell(p[kChipCell]);
    if (!cell) {
        CHIPfreeSlot(i);
        return 0;
    }
    CHIPmove(i);
    CHIPproject(i);
    const uint32_t h = cell->extHandle;
    constexpr int32_t kShift[8][2] = {{2, 9}, {3, 10}, {9, 11}, {10, 12}, {11, 13}, {12, 14}, {13, 4}, {14, 5}};
    // Copies the oldest point first, so each is read before it is overwritten: 2/3 takes 9/10,
    // 9/10 takes 11/12, 11/12 takes 13/14, and 13/14 takes 4/5, which then receives the new
    // position.
    for (const auto& m : kShift) EXTprmOp(h, m[0], EXTprmOp(h, m[1], 0, 255), 0);
    EXTprmOp(h, 4, cell->posX, 0);
    EXTprmOp(h, 5, cell->posY, 0);
    return tail(i);
}

using KindFn = int32_t (*)(int32_t);
// Slot words refer to entries by position, so the order is fixed. Numbers 2 to 4 mean the same
// particle in both tables, and the presets set words 7 and 9 alike.
constexpr KindFn kCreateKinds[5] = {nullptr, spawn, initSprite, initTrail, initTwinkle};
constexpr KindFn kUpdateKinds[5] = {nullptr, updateCamera, updateSprite, updateTrail, updateTwinkle};

int32_t runKind(const KindFn* table, int32_t kind, int32_t i) {
    // Kind words come from scripts and saves: only entries of the table are called.
    if (kind < 0 || kind > 4 || !table[kind] || !CHIPget(i)) return 0;
    return table[kind](i);
}

}  // namespace

int32_t CHIPrunCreateKind(int32_t kind, int32_t i) { return runKind(kCreateKinds, kind, i); }
int32_t CHIPrunUpdateKind(int32_t kind, int32_t i) { return runKind(kUpdateKinds, kind, i); }

// Rates are updated before what they drive: word 82 feeds 62, which feeds 49; words 76 to 81 feed
// 56 to 61, which feed 43 to 48. With 62 at 4, 49 at 768 and the other terms 0, successive steps
// give 772 and 776.
int32_t CHIPmove(int32_t i) {
    int32_t* p = ChipTable[i].w;
    const int32_t root = p[kChipRoot];
    if (!CHIPisEmitter(root)) return 0;
    // Words 50 to 52, 70 to 72 and 90 to 92 are read from the emitter, not the particle's copy, so
    // changing them there acts on particles already in flight.
    const int32_t* e = ChipTable[root].w;
    add(p[62], p[82]);
    addJitter(p[62], p[89]);
    for (int k = 0; k < 3; k++) {
        add(p[56 + k], p[76 + k]);
        addJitter(p[56 + k], p[83 + k]);
        add(p[56 + k], e[90 + k]);
        add(p[59 + k], p[79 + k]);
        addJitter(p[59 + k], p[86 + k]);
        modulate(p[56 + k], byteOf(p[75], k), p[82], p + 79);
    }
    add(p[49], p[62]);
    addJitter(p[49], p[69]);
    for (int k = 0; k < 3; k++) {
        add(p[43 + k], p[56 + k]);
        addJitter(p[43 + k], p[63 + k]);
        add(p[43 + k], e[70 + k]);
        add(p[46 + k], p[59 + k]);
        addJitter(p[46 + k], p[66 + k]);
        modulate(p[43 + k], byteOf(p[55], k), p[62], p + 59);
    }
    for (int k = 0; k < 3; k++) {
        // Assigned afresh each step, so the emitter's offset and the orbit never build up in the
        // position words.
        p[39 + k] = WRAPadd(p[43 + k], e[50 + k]);
        modulate(p[39 + k], byteOf(p[42], k), p[49], p + 46);
    }
    return 1;
}

bool CHIPwritePreset(int32_t i, int32_t type, int32_t cellFirst, int32_t cellStep, int32_t cellEnd, int32_t surface,
                     int32_t extra) {
    ChipSlot* s = CHIPget(i);
    if (!s || type < 0 || type > 2) return false;
    int32_t* p = s->w;
    // Columns: sprite, trail, twinkle.
    struct Row {
        int word;
        int32_t v[3];
    };
    static constexpr Row kRows[] = {
        {2, {1, 1, 1}},          {3, {1, 1, 1}},         {4, {0, 0, 0}},         {5, {2, 32, 2}},
        {6, {250, 100, 400}},    {7, {2, 3, 4}},         {8, {1, 1, 1}},         {9, {2, 3, 4}},
        {14, {0, 0, 0}},         {15, {70, 70, 70}},     {16, {0, 0, 0}},        {17, {0, 0, 0}},
        {18, {45, 45, 45}},      {19, {0, 0, 0}},        {20, {0, 0, 0}},        {21, {95, 90, 90}},
        {22, {-160, -160, -160}}, {23, {960, 960, 960}}, {24, {-120, -120, -120}}, {25, {720, 720, 720}},
        {26, {-4608, -1536, -4608}}, {27, {4608, 1536, 4608}}, {28, {-4608, -4608, -4608}},
        {29, {1536, 1536, 1536}}, {30, {-4608, -1536, -4608}}, {31, {4608, 1536, 4608}},
        {32, {0x101, 0x101, 0x101}}, {33, {0, 0, 0}},   {34, {-1536, -1536, 1536}}, {35, {0, 0, 0}},
        {36, {3072, 1536, 1536}}, {37, {-1536, -1536, 1536}}, {38, {3072, 1536, 1536}},
        {49, {768, 0, 768}},     {55, {0x880048, 0, 0x880048}}, {57, {6, 64, -8}}, {62, {4, 0, 4}},
        {64, {6, 0, 4}},         {79, {256, 0, 256}},    {86, {256, 0, 256}},
    };
    // Words not listed keep what the slot held; CHIPfreeSlot zeroes slots.
    for (const Row& r : kRows) p[r.word] = r.v[type];
    p[kChipCellFirst] = cellFirst;
    p[kChipCellStep] = cellStep;
    p[kChipCellEnd] = cellEnd;
    // A trail draws no picture, and word 101 is the scale factor CHIPproject applies.
    p[95] = type == 1 ? 0 : surface;
    p[101] = type == 1 ? 0 : extra;
    return true;
}
