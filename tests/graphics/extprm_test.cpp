#include <gtest/gtest.h>
#include "graphics/extprm.h"
#include "graphics/cell.h"

namespace {

TEST(ExtPrm, AllocIsIdempotentAndFreeHandsBackTheLowest) {
    const uint32_t a = EXTprmAlloc(5), b = EXTprmAlloc(9);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(EXTprmAlloc(5), a);
    EXPECT_EQ(ExtPrmPool[0].owner, 5u);
    EXTprmOp(a, 3, 1234, 0);
    EXPECT_EQ(EXTprmFree(a), 0);
    EXPECT_EQ(ExtPrmPool[0].owner, 0u);
    // The next claim, by any cell, gets the lowest free record with its old slots.
    EXPECT_EQ(EXTprmAlloc(12), 1u);
    EXPECT_EQ(ExtPrmPool[0].slot[3], 1234);
    EXPECT_EQ(EXTprmFree(0), 0);
    EXPECT_EQ(EXTprmFree(100000), 0);  // past the pool: nothing
}

TEST(ExtPrm, CellZeroOwnsARecordOfItsOwn) {
    const uint32_t zero = EXTprmAlloc(0);
    EXPECT_EQ(zero, 1u);
    EXPECT_EQ(EXTprmAlloc(3), 2u);
    EXPECT_EQ(EXTprmAlloc(0), zero);
    EXPECT_EQ(ExtPrmPool[0].owner, 0u);  // the stored layout is unchanged
}

TEST(ExtPrm, ClaimsFollowRestoredRecords) {
    // Records as a save holds them: cell 7 owns record 2, cell 0 (owner 0) record 3.
    CELLallocContext(0)->extHandle = 3;
    CELLallocContext(7)->extHandle = 2;
    ExtPrmPool[1].owner = 7;
    EXTprmRebuildClaims();
    EXPECT_EQ(EXTprmAlloc(7), 2u);
    EXPECT_EQ(EXTprmAlloc(0), 3u);  // cell 0 finds the record its handle names
    EXPECT_EQ(EXTprmAlloc(9), 1u);  // a new cell gets a free one, not 2 or 3
    EXPECT_EQ(EXTprmAlloc(10), 4u);
    CELLfreeAll();
}

TEST(ExtPrm, PoolFull) {
    for (int32_t i = 1; i <= kExtPrmCount; i++) ASSERT_EQ(EXTprmAlloc(i), (uint32_t)i);
    EXPECT_EQ(EXTprmAlloc(5000), 0u);
    EXPECT_EQ(EXTprmAlloc(7), 7u);
    EXPECT_EQ(EXTprmOp(0, 1, 5, 0), 0);
}

TEST(ExtPrm, SweepFreesOnlyRecordsOfErasedCells) {
    CELLallocContext(0);
    CELLallocContext(4);
    CELLallocContext(1500);
    const uint32_t h0 = EXTprmAlloc(0), h4 = EXTprmAlloc(4), h6 = EXTprmAlloc(6), hm = EXTprmAlloc(1500),
                   hx = EXTprmAlloc(70000);
    EXTprmSweep();
    EXPECT_EQ(EXTprmAlloc(0), h0);
    EXPECT_EQ(EXTprmAlloc(4), h4);
    EXPECT_EQ(EXTprmAlloc(1500), hm);
    // Cell 6 and the owner past the table no longer exist: their records are free again.
    EXPECT_EQ(ExtPrmPool[h6 - 1].owner, 0u);
    EXPECT_EQ(ExtPrmPool[hx - 1].owner, 0u);
    EXPECT_EQ(EXTprmAlloc(8), h6);
    CELLfreeContext(4);
    EXTprmSweep();
    EXPECT_EQ(EXTprmAlloc(9), h4);
}

TEST(ExtPrm, Ops) {
    const uint32_t h = EXTprmAlloc(1);
    struct {
        int32_t start, value, op, want;
    } cases[] = {
        {5, 9, 0, 9},          {0x0F, 0xF0, 1, 0xFF},     {0xFF, 0x0F, 2, 0xF0},
        {0xFF, 0x0F, 3, 0x0F}, {0xFF, 0x0F, 4, 0xF0},     {INT32_MAX, 1, 16, INT32_MIN},
        {INT32_MIN, 1, 17, INT32_MAX}, {65536, 65536, 18, 0}, {-3, 7, 34, -21},
        {-7, 2, 19, -3},       {-1, 2, 35, 0},            {-7, 2, 35, -3},
        {-7, 2, 20, -1},       {7, 0, 19, 0},             {7, 0, 20, 0},
        {INT32_MIN, -1, 19, INT32_MIN}, {INT32_MIN, -1, 35, INT32_MIN}, {INT32_MIN, -1, 20, 0},
        {42, 9, 255, 42},      {42, 9, 5, 42},            {42, 9, -1, 42},
        {42, 9, 36, 42},
    };
    for (auto& c : cases) {
        EXTprmOp(h, 4, c.start, 0);
        EXPECT_EQ(EXTprmOp(h, 4, c.value, c.op), c.want) << c.start << " op " << c.op << " " << c.value;
        EXPECT_EQ(ExtPrmPool[h - 1].slot[4], c.want);
    }
    // Slots outside 0-18 and handles without a record do nothing.
    EXPECT_EQ(EXTprmOp(h, 19, 1, 0), 0);
    EXPECT_EQ(EXTprmOp(h, -1, 1, 0), 0);
    EXPECT_EQ(EXTprmOp(kExtPrmCount + 1, 0, 1, 0), 0);
    EXPECT_EQ(EXTprmOp(h, 18, 77, 0), 77);
    EXPECT_EQ(EXTprmOp(h, 0, 66, 0), 66);
    EXPECT_EQ(EXTprmRead(h).slot[18], 77);
    EXPECT_EQ(EXTprmRead(0).slot[0], 0);
    EXPECT_EQ(EXTprmRead(0xFFFFFFFFu).slot[0], 0);
}

}  // namespace
