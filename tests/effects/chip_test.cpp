// The particle table, its update cycle, the kinds, the projection and the commands.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include "cmdcall.h"
#include "effects/chip.h"
#include "effects/chipkind.h"
#include "effects/chipview.h"
#include "graphics/extprm.h"
#include "graphics/matrix.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "graphics/view.h"
#include "harness.h"
#include "script/vars.h"

namespace {

class Chip : public ::testing::Test {
protected:
    void SetUp() override {
        CHIPreset();
        CELLfreeAll();
        DXGLfreeAll();
        EXTprmReset();
        VIEWreset();
        RNDreset();
        VARreset();
        RNDstate = 1234;
    }
    void TearDown() override {
        HARNsetReplaying(false);
        CHIPreset();
        CELLfreeAll();
        DXGLfreeAll();
    }
    static int32_t* w(int32_t i) { return ChipTable[i].w; }
    static int32_t particlesOf(int32_t e) {
        int32_t n = 0;
        for (int32_t i = 1; i <= kChipSlots; i++) n += ChipTable[i].w[kChipRoot] == e && i != e;
        return n;
    }
    // An emitter that emits `count` particles each `period` cycles, each taking a cell
    // from 0-1499 and then staying as it is.
    static int32_t emitter(int32_t period, int32_t count) {
        const int32_t e = CHIPallocSlot(0);
        int32_t* p = w(e);
        p[kChipEmitKind] = 1;
        p[kChipPeriod] = period;
        p[kChipEmitCount] = count;
        p[kChipParticleKind] = 2;
        p[kChipCellFirst] = 0;
        p[kChipCellStep] = 1;
        p[kChipCellEnd] = 1500;
        return e;
    }
};

TEST_F(Chip, SlotsAllocateFromTheHintAndFreeBack) {
    EXPECT_EQ(CHIPallocSlot(0), 1);
    EXPECT_EQ(CHIPallocSlot(0), 2);
    EXPECT_EQ(CHIPallocSlot(1), 3);
    EXPECT_EQ(w(2)[kChipRoot], 2);
    EXPECT_EQ(w(3)[kChipRoot], 1);
    EXPECT_EQ(w(3)[kChipCell], -1);
    EXPECT_EQ(ChipLiveCount, 3);
    EXPECT_EQ(CHIPfree(2), 1);
    EXPECT_EQ(ChipFreeHint, 2);
    // Freeing a free slot changes nothing.
    EXPECT_EQ(CHIPfree(2), 0);
    EXPECT_EQ(CHIPfree(77), 0);
    EXPECT_EQ(CHIPfree(-1), 0);
    EXPECT_EQ(CHIPfree(4097), 0);
    EXPECT_EQ(ChipFreeHint, 2);
    EXPECT_EQ(ChipLiveCount, 2);
    EXPECT_EQ(CHIPallocSlot(0), 2);
    EXPECT_EQ(ChipFreeHint, 4);  // past 3, which is in use
    // An emitter frees its particles, whatever their indices.
    EXPECT_EQ(CHIPfree(1), 1);
    EXPECT_EQ(w(3)[kChipRoot], 0);
    EXPECT_EQ(ChipLiveCount, 1);
    EXPECT_EQ(ChipFreeHint, 1);
}

TEST_F(Chip, FullTableAndFreeingEverything) {
    for (int32_t i = 1; i <= kChipSlots; i++) ASSERT_EQ(CHIPallocSlot(i == 1 ? 0 : 1), i);
    EXPECT_EQ(CHIPallocSlot(0), 0);
    EXPECT_EQ(ChipFreeHint, 4097);
    EXPECT_EQ(ChipLiveCount, kChipSlots);
    ASSERT_TRUE(CELLallocContext(40));
    w(4000)[kChipCell] = 40;
    EXPECT_EQ(CHIPfree(0), 1);
    EXPECT_EQ(ChipLiveCount, 0);
    EXPECT_EQ(ChipFreeHint, 1);
    EXPECT_EQ(CELLget(40), nullptr);  // the particle's cell went with it
    EXPECT_EQ(CHIPupdateAll(), 0);
}

TEST_F(Chip, WrittenIndexWordsNeitherMoveTheHintNorFreeOthers) {
    const int32_t e = CHIPallocSlot(0), a = CHIPallocSlot(e), b = CHIPallocSlot(e);
    CHIPallocSlot(0);
    // A save or a script wrote the words: the slots are still freed by their own index.
    w(a)[kChipIndex] = -5;
    w(b)[kChipIndex] = e;
    ASSERT_TRUE(CELLallocContext(7));
    w(b)[kChipCell] = 7;
    EXPECT_EQ(CHIPfreeSlot(b), 1);
    EXPECT_EQ(ChipFreeHint, b);
    EXPECT_TRUE(CHIPisEmitter(e));
    EXPECT_EQ(CELLget(7), nullptr);
    EXPECT_EQ(CHIPfree(a), 1);
    EXPECT_EQ(ChipFreeHint, a);
    // A cell word past the drawable cells frees nothing (1500 is the main context).
    ASSERT_TRUE(CELLallocContext(kMainContext));
    const int32_t c = CHIPallocSlot(e);
    w(c)[kChipCell] = kMainContext;
    CHIPfree(c);
    EXPECT_NE(CELLget(kMainContext), nullptr);
}

TEST_F(Chip, EmissionTimingByPeriodAndCount) {
    struct Case {
        int32_t period, count;
        std::vector<int32_t> liveAfterCycle;  // particles after cycles 1, 2, ...
    };
    const Case cases[] = {
        {3, 2, {0, 0, 2, 2, 2, 4, 4, 4, 6}},
        {1, 2, {2, 4, 6}},
        {0, 2, {2, 4, 6}},
        {-4, 1, {1, 2, 3}},
        {2, 0, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SetUp();
        const int32_t e = emitter(k.period, k.count);
        for (size_t n = 0; n < k.liveAfterCycle.size(); n++) {
            CHIPupdateAll();
            EXPECT_EQ(particlesOf(e), k.liveAfterCycle[n]) << "period " << k.period << " cycle " << n + 1;
        }
    }
}

TEST_F(Chip, SpawnShapes) {
    // Region minimum = maximum = (1000, 2000, 3000): a box shape starts every particle
    // there; a ring puts the two ring axes on the ellipse of those radii and takes the
    // third from the box. Only the low byte decides the x-y ring.
    enum Kind { kBox, kXY, kYZ, kXZ };
    const std::pair<int32_t, Kind> shapes[] = {{0x000, kBox}, {0x1FF, kBox}, {0x011, kXY}, {0x1011, kXY},
                                               {0x110, kYZ},  {0x101, kXZ}, {0x1101, kXZ}, {0x301, kBox}};
    for (auto [shape, kind] : shapes) {
        SetUp();
        const int32_t e = emitter(1, 8);
        int32_t* p = w(e);
        p[32] = shape;
        for (int k = 0; k < 3; k++) p[33 + k] = p[36 + k] = 1000 * (k + 1);
        CHIPupdateAll();
        ASSERT_EQ(particlesOf(e), 8);
        for (int32_t i = 2; i <= 9; i++) {
            const double x = w(i)[43], y = w(i)[44], z = w(i)[45];
            auto ring = [](double a, double ra, double b, double rb) { return (a / ra) * (a / ra) + (b / rb) * (b / rb); };
            switch (kind) {
                case kBox: EXPECT_TRUE(x == 1000 && y == 2000 && z == 3000) << shape; break;
                case kXY: EXPECT_NEAR(ring(x, 1000, y, 2000), 1.0, 0.01) << shape; EXPECT_EQ(z, 3000); break;
                case kYZ: EXPECT_NEAR(ring(y, 2000, z, 3000), 1.0, 0.01) << shape; EXPECT_EQ(x, 1000); break;
                case kXZ: EXPECT_NEAR(ring(x, 1000, z, 3000), 1.0, 0.01) << shape; EXPECT_EQ(y, 2000); break;
            }
        }
    }
}

TEST_F(Chip, MovementStepsAndZeroJitters) {
    const int32_t e = CHIPallocSlot(0), i = CHIPallocSlot(e);
    int32_t* p = w(i);
    w(e)[71] = 5;   // the emitter's per-tick position offset in y
    w(e)[52] = 40;  // its projected-point offset in z
    p[56] = 3;
    p[76] = 1;  // acceleration x
    p[62] = 256;
    p[59] = 16384;  // angular velocity 1: a quarter turn
    p[55] = 0x08;   // x drifts by the radius rate times sin(angle velocity 1)
    const uint32_t before = RNDstate;
    CHIPmove(i);
    EXPECT_EQ(RNDstate, before);  // no jitter, no draw
    EXPECT_EQ(p[56], 4);
    EXPECT_EQ(p[43], 4 + 256);
    EXPECT_EQ(p[44], 5);
    EXPECT_EQ(p[49], 256);
    EXPECT_EQ(p[46], 16384);
    EXPECT_EQ(p[39], p[43]);
    EXPECT_EQ(p[41], 40);
    p[64] = 3;  // a y jitter draws
    CHIPmove(i);
    EXPECT_NE(RNDstate, before);
}

TEST_F(Chip, CellSearchWithinTheRange) {
    const int32_t e = CHIPallocSlot(0);
    int32_t* p = w(e);
    p[kChipCellFirst] = 100;
    p[kChipCellStep] = 2;
    p[kChipCellEnd] = 110;
    CELLallocContext(100);
    CELLallocContext(102);
    p[kChipCell] = 102;
    EXPECT_EQ(CHIPallocCell(e), 104);
    EXPECT_EQ(p[kChipCell], 104);
    EXPECT_EQ(CHIPallocCell(e), 106);
    EXPECT_EQ(CHIPallocCell(e), 108);
    EXPECT_EQ(CHIPallocCell(e), -1);  // 100 ... 108 all taken
    // A freed cell is found again after the restart at the first.
    CELLfreeContext(102);
    EXPECT_EQ(CHIPallocCell(e), 102);
    // A cursor outside the range starts at the first.
    CELLfreeContext(100);
    p[kChipCell] = 5000;
    EXPECT_EQ(CHIPallocCell(e), 100);
    // Ranges the search cannot walk give no cell.
    struct Range {
        int32_t first, step, end;
    };
    for (const Range r : {Range{0, 0, 10}, Range{0, -1, 10}, Range{-1, 1, 10}, Range{1490, 1, 1501},
                          Range{20, 1, 20}, Range{30, 1, 20}}) {
        p[kChipCellFirst] = r.first;
        p[kChipCellStep] = r.step;
        p[kChipCellEnd] = r.end;
        EXPECT_EQ(CHIPallocCell(e), -1) << r.first << " " << r.step << " " << r.end;
    }
    EXPECT_EQ(CHIPallocCell(0), -1);
    EXPECT_EQ(CHIPallocCell(e + 1), -1);
}

TEST_F(Chip, AnEmitterDoesNotFreeItsCursorCell) {
    const int32_t e = emitter(1, 1);
    CHIPupdateAll();
    ASSERT_EQ(particlesOf(e), 1);
    const int32_t cell = w(e)[kChipCell];
    ASSERT_GE(cell, 0);
    // The particle dies some other way; the cell now belongs to a script.
    CHIPfree(2);
    ASSERT_TRUE(CELLallocContext(cell));
    w(e)[kChipEmitCount] = 0;
    CHIPfree(e);
    EXPECT_NE(CELLget(cell), nullptr);
}

TEST_F(Chip, AFailedCreateKeepsTheEmittersLatestCell) {
    const int32_t e = emitter(1, 1);
    w(e)[kChipCellEnd] = 1;  // one cell: the second particle finds none
    CHIPupdateAll();
    ASSERT_NE(CELLget(0), nullptr);
    CHIPupdateAll();
    EXPECT_EQ(particlesOf(e), 1);
    EXPECT_NE(CELLget(0), nullptr);
}

TEST_F(Chip, KindWordsOutsideTheTablesAndOrphansDoNothing) {
    const int32_t e = emitter(1, 1);
    w(e)[kChipParticleUpdate] = 2;
    CHIPupdateAll();
    ASSERT_EQ(particlesOf(e), 1);
    const int32_t particle = 2;
    const ChipSlot before = ChipTable[particle];
    for (int32_t kind : {5, -1, 1000, INT_MIN}) {
        w(e)[kChipEmitterUpdate] = kind;
        w(e)[kChipEmitKind] = kind;
        w(particle)[kChipParticleUpdate] = kind;
        EXPECT_EQ(CHIPupdateAll(), 0) << kind;
    }
    EXPECT_EQ(particlesOf(e), 1);
    // A particle whose root names no emitter: left as it is.
    w(particle)[kChipParticleUpdate] = 2;
    for (int32_t root : {4097, 3, e + 100}) {
        w(particle)[kChipRoot] = root;
        CHIPupdateAll();
        EXPECT_EQ(w(particle)[43], before.w[43]) << root;
        EXPECT_EQ(w(particle)[kChipRoot], root);
    }
    // Spawn on a particle creates nothing.
    w(particle)[kChipRoot] = e;
    EXPECT_EQ(CHIPrunCreateKind(1, particle), 0);
}

TEST_F(Chip, EmissionCountAndUpdateRequestsAreBounded) {
    const int32_t e = CHIPallocSlot(0);
    w(e)[kChipEmitCount] = INT_MAX;  // create kind 0: every run does nothing
    CHIPupdateAll();
    CALLcmd("ChipUpdate", {INT_MAX});
    EXPECT_EQ(ChipLiveCount, 1);
}

TEST_F(Chip, MatrixHelpers) {
    // The rotation against its three elementary rotations, roll then pitch then yaw.
    const float a[3] = {0.3f, -1.1f, 2.0f};
    auto mul = [](const float* x, const float* y, float* out) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                out[4 * i + j] = 0;
                for (int k = 0; k < 4; k++) out[4 * i + j] += x[4 * i + k] * y[4 * k + j];
            }
    };
    const float cp = std::cos(a[0]), sp = std::sin(a[0]), cy = std::cos(a[1]), sy = std::sin(a[1]),
                cr = std::cos(a[2]), sr = std::sin(a[2]);
    const float rz[16] = {cr, sr, 0, 0, -sr, cr, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float rx[16] = {1, 0, 0, 0, 0, cp, sp, 0, 0, -sp, cp, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    float t[16], expect[16], got[16];
    mul(rz, rx, t);
    mul(t, ry, expect);
    MTXrotation(got, a);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(got[i], expect[i], 1e-6) << i;
    // Row vectors: the fourth row translates.
    float m[16];
    MTXzero(m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = 10.0f;
    m[13] = -2.0f;
    float v[4] = {1, 2, 3, 1};
    MTXtransform(v, v, m);
    EXPECT_FLOAT_EQ(v[0], 11.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    float n[4] = {3, 0, 4, 0};
    MTXtransformNormalize(n, n, m);
    EXPECT_FLOAT_EQ(n[0], 0.6f);
    EXPECT_FLOAT_EQ(n[2], 0.8f);
    float z[4] = {0, 0, 0, 0};
    MTXzero(m);
    MTXtransformNormalize(z, z, m);
    EXPECT_EQ(z[0], 0.0f);
}

TEST_F(Chip, ProjectionExampleWithTheIdentityView) {
    CHIPresetView();
    float* v = ViewState.view;
    MTXzero(v);
    v[0] = v[5] = v[10] = v[15] = 1.0f;
    const int32_t e = CHIPallocSlot(0);
    int32_t* p = w(e);
    p[39] = 256;
    p[40] = 0;
    p[41] = 512;
    p[15] = 70;
    p[18] = 45;
    p[101] = 65536;
    p[kChipCellFirst] = 10;
    p[kChipCellEnd] = 13;
    EXPECT_EQ(CHIPproject(e), INT_MIN);  // no cell yet
    CellRec* c = CELLallocContext(11);
    c->posZ = 1234;
    EXPECT_EQ(CHIPproject(e), 26759);
    EXPECT_EQ(c->posX, 726);  // a divide by w would have put it at 800
    EXPECT_EQ(c->posY, 300);
    EXPECT_EQ(c->priority, 60);
    EXPECT_EQ(c->posZ, 1234);
    EXPECT_EQ(c->shown, 1);
    // u = (1, 0, 2, 1) projects to (1, 0, 1.0002, 2), normalised x = 0.40823.
    EXPECT_NEAR(c->scaleX, 0.40823f, 1e-4);
    p[101] = 0;
    CHIPproject(e);
    EXPECT_EQ(c->scaleY, 0.0f);
}

TEST_F(Chip, OrbitCameraLooksAtItsCentre) {
    CHIPresetView();
    const int32_t e = CHIPallocSlot(0);
    int32_t* p = w(e);
    p[43] = 512;  // the orbit centre
    p[47] = 16384;  // yaw a quarter turn: the eye at centre + 3 units along x
    p[49] = 768;
    p[15] = 70;
    p[18] = 45;
    EXPECT_EQ(CHIPsetCamera(e), 1);
    EXPECT_NEAR(ViewState.cameraEye[0], 5.0f, 1e-4);
    p[kChipCellFirst] = 0;
    p[kChipCellEnd] = 1;
    CellRec* c = CELLallocContext(0);
    p[39] = 512;
    CHIPproject(e);
    EXPECT_EQ(c->posX, 400);
    EXPECT_EQ(c->posY, 300);
    // One unit along +z is one unit to the right at depth 3: (1, 0, 2.0004, 3)
    // normalised gives x = 0.26725, 213.8 pixels right of the centre.
    p[41] = 256;
    CHIPproject(e);
    EXPECT_EQ(c->posX, 613);
    EXPECT_EQ(c->posY, 300);
    // The orbit products are exact: sin -1 x cos 1 x the lowest radius is 2^63.
    p[43] = 0;
    p[47] = 49152;
    p[49] = INT_MIN;
    CHIPsetCamera(e);
    EXPECT_EQ(ViewState.cameraEye[0], (float)INT_MIN / 256.0f);
}

TEST_F(Chip, SpritePresetParticlesAppearOnScreen) {
    ASSERT_EQ(DXGLcreateSurf(20, 8, 8, kSurfHeap), 1);
    CALLcmd("ChipAlloc", {30, 0, 100, 1, 150, 20, 65536});
    const int32_t e = GlobalVars[30];
    ASSERT_EQ(e, 1);
    EXPECT_EQ(w(e)[95], 20);
    CHIPupdateAll();
    EXPECT_EQ(particlesOf(e), 2);
    EXPECT_NE(CELLget(100), nullptr);
    EXPECT_NE(CELLget(101), nullptr);
    EXPECT_EQ(CELLget(100)->srcW, 8);
    EXPECT_EQ(CELLget(100)->originX, 4);
    EXPECT_EQ(CELLget(100)->blendMode, 2);
    for (int k = 0; k < 60; k++) CHIPupdateAll();
    int32_t onScreen = 0, xs = 0;
    for (int32_t c = 100; c < 150; c++) {
        const CellRec* r = CELLget(c);
        if (r && r->shown && r->posX >= 0 && r->posX < 800 && r->posY >= 0 && r->posY < 600) {
            onScreen++;
            xs += r->posX != 400;
        }
    }
    EXPECT_GE(onScreen, 8);
    EXPECT_GE(xs, 8);  // spread out, not all at the centre
}

TEST_F(Chip, TrailPointsFollowFourUpdatesBehind) {
    // The emitter above its particle's slot, so that the cycle that creates the
    // particle does not update it.
    CHIPallocSlot(0);
    CALLcmd("ChipAlloc", {30, 1, 0, 1, 1500, 0, 0});
    const int32_t e = GlobalVars[30];
    ASSERT_EQ(e, 2);
    CHIPfree(1);
    w(e)[kChipEmitCount] = 1;
    CHIPupdateAll();
    const int32_t particle = 1;
    ASSERT_EQ(w(particle)[kChipRoot], e);
    const CellRec* c = CELLget(w(particle)[kChipCell]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->extMode, 7);
    const uint32_t h = c->extHandle;
    auto slot = [&](int32_t s) { return EXTprmOp(h, s, 0, 255); };
    EXPECT_EQ(slot(1), 0x000FFFFF);
    EXPECT_EQ(slot(6), 1);
    const int32_t x0 = slot(4), y0 = slot(5);
    for (int32_t s : {2, 9, 11, 13}) EXPECT_EQ(slot(s), x0);
    w(e)[kChipEmitCount] = 0;
    std::vector<std::pair<int32_t, int32_t>> at;
    for (int k = 0; k < 5; k++) {
        CHIPupdateAll();
        ASSERT_EQ(w(particle)[kChipRoot], e);
        at.push_back({c->posX, c->posY});
        if (k == 0) {
            EXPECT_EQ(slot(2), x0);
            EXPECT_EQ(slot(3), y0);
        }
    }
    // After four updates the line runs from the creation point to the current one;
    // after five its start is the point of the first update.
    EXPECT_EQ(slot(2), at[0].first);
    EXPECT_EQ(slot(3), at[0].second);
    EXPECT_EQ(slot(4), at[4].first);
    EXPECT_EQ(slot(5), at[4].second);
    EXPECT_NE(at[0].second, at[4].second);  // it moved
}

TEST_F(Chip, HiddenModeFillsTheVisibilityStack) {
    ASSERT_EQ(DXGLcreateSurf(20, 8, 8, kSurfHeap), 1);
    CALLcmd("ChipMode", {1});
    EXPECT_EQ(ChipModeWord, 1);
    CALLcmd("ChipAlloc", {30, 0, 100, 1, 150, 20, 65536});
    w(1)[kChipEmitCount] = 1;
    // The particle (slot 2) gets its first update in the cycle that creates it: two
    // pushes in creation, the third in the update, the fourth dropped.
    CHIPupdateAll();
    const CellRec* c = CELLget(100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->showDepth, 3);
    EXPECT_EQ(c->shown, 0);
    EXPECT_EQ(c->showStack[0], 1);
    CALLcmd("ChipMode", {0});
    CHIPupdateAll();
    EXPECT_EQ(c->showDepth, 3);
}

TEST_F(Chip, PrmOperationsAndReads) {
    CALLcmd("ChipAlloc", {30});
    const int32_t e = GlobalVars[30];
    ASSERT_EQ(e, 1);
    EXPECT_EQ(w(e)[kChipRoot], 1);
    EXPECT_EQ(w(e)[kChipCell], -1);
    struct Case {
        int32_t start, value, op, expect;
    };
    const Case cases[] = {
        {5, 9, 0, 9},         {0x10, 0x3, 1, 0x13},       {0x880048, 0x48, 2, 0x880000}, {0xF0, 0x3C, 3, 0x30},
        {0xF0, 0xFF, 4, 0x0F}, {INT_MAX, 1, 16, INT_MIN}, {3, 5, 17, -2},             {-3, 7, 18, -21},
        {-3, 7, 34, -21},     {-7, 2, 19, -3},            {-7, 2, 20, -1},            {-8, 2, 35, 0x7FFFFFFC},
        {12, 0, 19, 0},       {12, 0, 35, 0},            {INT_MIN, -1, 19, INT_MIN},
    };
    for (const Case& k : cases) {
        w(e)[55] = k.start;
        CALLcmd("ChipPrm", {e, 55, k.value, k.op});
        EXPECT_EQ(w(e)[55], k.expect) << "op " << k.op;
    }
    w(e)[5] = 2;
    CALLcmd("ChipPrm", {e, 5, 40, 99});
    EXPECT_EQ(GlobalVars[40], 2);
    EXPECT_EQ(w(e)[5], 2);
    // Writes to the index and root words, fields outside the record and free slots do nothing.
    CALLcmd("ChipPrm", {e, 0, 9, 0});
    CALLcmd("ChipPrm", {e, 1, 9, 0});
    EXPECT_EQ(w(e)[0], 1);
    EXPECT_EQ(w(e)[1], 1);
    CALLcmd("ChipPrm", {e, 102, 9, 0});
    CALLcmd("ChipPrm", {e, -1, 9, 0});
    CALLcmd("ChipPrm", {2, 5, 9, 0});
    EXPECT_EQ(w(2)[5], 0);
    CALLcmd("ChipPrm", {e, 5, 6000, 99});  // a variable past the table: nothing
}

TEST_F(Chip, CommandsDelUpdateAndReplay) {
    ASSERT_EQ(DXGLcreateSurf(20, 8, 8, kSurfHeap), 1);
    CALLcmd("ChipAlloc", {30, 2, 100, 1, 150, 20, 65536});
    const int32_t e = GlobalVars[30];
    CALLcmd("ChipUpdate", {0});
    CALLcmd("ChipUpdate", {-3});
    EXPECT_EQ(ChipLiveCount, 1);
    CALLcmd("ChipUpdate", {3});
    EXPECT_EQ(particlesOf(e), 6);
    CALLcmd("ChipDel", {999});
    EXPECT_EQ(particlesOf(e), 6);
    CALLcmd("ChipDel", {e});
    EXPECT_EQ(ChipLiveCount, 0);
    for (int32_t c = 100; c < 150; c++) EXPECT_EQ(CELLget(c), nullptr) << c;
    // Replaying a past page: the commands read their arguments and do nothing.
    HARNsetReplaying(true);
    CALLcmd("ChipAlloc", {30, 0, 100, 1, 150, 20, 65536});
    CALLcmd("ChipMode", {1});
    EXPECT_EQ(ChipLiveCount, 0);
    EXPECT_EQ(ChipModeWord, 0);
    // A full table gives 0.
    HARNsetReplaying(false);
    for (int32_t i = 0; i < kChipSlots; i++) CHIPallocSlot(0);
    GlobalVars[30] = 55;
    CALLcmd("ChipAlloc", {30, 0, 100, 1, 150, 20, 65536});
    EXPECT_EQ(GlobalVars[30], 0);
}

TEST_F(Chip, TwinkleOpacityFollowsItsPhase) {
    ASSERT_EQ(DXGLcreateSurf(20, 8, 8, kSurfHeap), 1);
    CALLcmd("ChipAlloc", {30, 2, 100, 1, 150, 20, 65536});
    w(1)[kChipEmitCount] = 1;
    CHIPupdateAll();
    w(1)[kChipEmitCount] = 0;
    const CellRec* c = CELLget(100);
    ASSERT_NE(c, nullptr);
    // The phase advances by rnd(512) before the sine: find seeds whose step is 0.
    for (auto [phase, opacity] : {std::pair{49152, -1}, {16384, 255}, {0, 127}}) {
        for (uint32_t seed = 1;; seed++) {
            RNDstate = seed;
            RNDnext(100);  // the angular velocity draw
            if (RNDnext(512) == 0) {
                RNDstate = seed;
                break;
            }
        }
        ChipTable[2].w[100] = phase;
        ChipTable[2].w[63] = ChipTable[2].w[64] = ChipTable[2].w[65] = 0;  // no jitter draws
        ChipTable[2].w[86] = 0;
        ChipTable[2].w[89] = 0;
        CHIPupdateAll();
        EXPECT_EQ(c->opacity, opacity) << phase;
    }
}

}  // namespace
