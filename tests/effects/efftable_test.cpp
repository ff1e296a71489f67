/*
 * Exercises the numbered slots that hold effect tables, from allocation through bounds-checked
 * access to release. Each block comes zeroed from TBLalloc, is reached through TBLat or TBLexact,
 * and goes when its slot is freed or allocated again. The slots are global and nothing here resets
 * them between tests, so a test that expects an empty slot needs one the others leave empty.
 */
#include <gtest/gtest.h>
#include "cmdcall.h"
#include "effects/efftable.h"

namespace {

TEST(EffectTables, AllocReplacesFreesAndCountsBytes) {
    uint8_t* a = TBLalloc(3, 40);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TBLsize(3), 40u);
    for (int i = 0; i < 40; i++) EXPECT_EQ(a[i], 0) << i;
    // Marks a byte that the 12-byte block also covers, so b[5] reading 0 shows that the old
    // contents are not carried over.
    a[5] = 7;
    uint8_t* b = TBLalloc(3, 12);  // the old block goes, whatever it held
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TBLsize(3), 12u);
    EXPECT_EQ(b[5], 0);
    // Whole records only: 12 / 8 gives 1, and a record size of 0 gives 0 instead of dividing by
    // it.
    EXPECT_EQ(TBLcount(3, 8), 1u);
    EXPECT_EQ(TBLcount(3, 0), 0u);
    TBLfree(3);
    EXPECT_FALSE(TBLholds(3));
    EXPECT_EQ(TBLsize(3), 0u);
    TBLfree(3);  // already empty: nothing
    EXPECT_FALSE(TBLholds(3));
}

TEST(EffectTables, ZeroSizeIsATableAndRefusedSizesEmptyTheSlot) {
    ASSERT_NE(TBLalloc(0, 0), nullptr);
    EXPECT_TRUE(TBLholds(0));
    EXPECT_EQ(TBLsize(0), 0u);
    EXPECT_NE(TBLexact(0, 0), nullptr);
    EXPECT_EQ(TBLat(0, 0, 1), nullptr);
    // A refused size fails like an allocation without memory: the old table is gone.
    for (int64_t bytes : {int64_t{-4}, int64_t(kEffectTableMaxBytes) + 1, INT64_MAX}) {
        ASSERT_NE(TBLalloc(1, 8), nullptr);
        EXPECT_EQ(TBLalloc(1, bytes), nullptr) << bytes;
        EXPECT_FALSE(TBLholds(1)) << bytes;
    }
}

TEST(EffectTables, NumbersOutsideTheTableAndRangesOutsideTheBlock) {
    for (int32_t slot : {-1, kEffectTableCount, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(TBLslot(slot), nullptr);
        EXPECT_EQ(TBLalloc(slot, 4), nullptr);
        EXPECT_EQ(TBLsize(slot), 0u);
        EXPECT_EQ(TBLat(slot, 0, 0), nullptr);
        TBLfree(slot);
    }
    uint8_t* b = TBLalloc(31, 16);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TBLat(31, 0, 16), b);
    EXPECT_EQ(TBLat(31, 12, 4), b + 12);
    // An empty range may start right at the end, while 13 + 4 = 17 passes the 16 bytes.
    EXPECT_EQ(TBLat(31, 16, 0), b + 16);
    EXPECT_EQ(TBLat(31, 13, 4), nullptr);
    EXPECT_EQ(TBLat(31, -1, 2), nullptr);
    EXPECT_EQ(TBLat(31, 4, -1), nullptr);
    // Adding these two would overflow 64 bits, so the range check has to hold without a wrapped
    // sum.
    EXPECT_EQ(TBLat(31, INT64_MAX, INT64_MAX), nullptr);
    EXPECT_EQ(TBLexact(31, 16), b);
    EXPECT_EQ(TBLexact(31, 15), nullptr);
    EXPECT_EQ(TBLexact(5, 0), nullptr);  // empty
}

TEST(EffectTables, EveryKindsFreeCommandEmptiesTheSlot) {
    for (const char* name : {"PalFree", "LTblFree", "RstExFree", "PDiv16Free"}) {
        ASSERT_NE(TBLalloc(4, 8), nullptr);
        CALLcmd(name, {4});
        EXPECT_FALSE(TBLholds(4)) << name;
        CALLcmd(name, {4});   // empty: nothing
        CALLcmd(name, {99});  // no such slot: nothing
    }
}

}  // namespace
