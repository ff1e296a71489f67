#include "script/cmdtable.h"
#include "script/vars.h"
#include "script/vmstack.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {
// The handler's view of `count` operands just pushed.
VmToken argsOf(int count) {
    VmStackDepth -= count;
    return VmToken{0, (uint8_t)count, 113, 0};
}
}  // namespace

TEST(ArgProtocol, ReadersKeepDefaultsAndAdvance) {
    VMpush({0, 0, OK_INT, 7});
    VMpush({1, 0, OK_STRING, 0});
    VmToken t = argsOf(2);
    int32_t a = -1, b = -1, c = -1;
    VMargInt(VMargInt(VMargInt(&t, &a), &b), &c);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -1);  // a string read as an integer keeps the default...
    EXPECT_EQ(t.flags, 2);  // ...but is used up
    EXPECT_EQ(c, -1);  // past the supplied arguments: the default stays

    // A null destination skips an argument.
    VMpush({0, 0, OK_INT, 1});
    VMpush({0, 0, OK_INT, 2});
    VmToken u = argsOf(2);
    int32_t second = 0;
    VMargInt(VMargInt(&u, nullptr), &second);
    EXPECT_EQ(second, 2);
}

TEST(ArgProtocol, VariablesLocalsAndFloats) {
    VARreset();
    VARset(5, 55);
    float f = -2.75f;
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    VARset(6, bits);
    *LOCALptr(kMainContext, 3) = 33;
    *LOCALptr(3, 3) = 333;
    VmRunningContext = kMainContext;
    VMpush({0, 0, OK_VAR, 5});
    VMpush({0, 0, OK_VARFLOAT, 6});
    VMpush({0, 0, OK_LOCAL, 3});
    VMpush({0, 0, OK_FLOAT, (uint32_t)bits});
    VMpush({0, 0, OK_VAR, 99999});  // out of range reads 0
    VmToken t = argsOf(5);
    int32_t v[5] = {-1, -1, -1, -1, -1};
    VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(&t, &v[0]), &v[1]), &v[2]), &v[3]), &v[4]);
    EXPECT_EQ(v[0], 55);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 33);
    EXPECT_EQ(v[3], -2);
    EXPECT_EQ(v[4], 0);
    // Local 3 of cell 3 is another variable.
    VmRunningContext = 3;
    VMpush({0, 0, OK_LOCAL, 3});
    VmToken u = argsOf(1);
    int32_t l = 0;
    VMargInt(&u, &l);
    EXPECT_EQ(l, 333);
    EXPECT_EQ(LOCALptr(1501, 0), nullptr);
    EXPECT_EQ(LOCALptr(0, 64), nullptr);
}

TEST(ArgProtocol, TextArguments) {
    VARreset();
    std::strcpy(reinterpret_cast<char*>(GlobalVars) + 400, "register text");
    VARset(7, 100);
    const char pool[] = "pooled\0";
    VmActivePool = {pool, 7};
    VMpush({0, 0, OK_INT, 100});
    VMpush({0, 0, OK_VAR, 7});
    VMpush({1, 0, OK_STRING, 0});
    VMpush({1, 0, OK_STRING, 5000});  // outside the pool: empty
    VmToken t = argsOf(4);
    char a[32] = "x", b[32] = "x", c[32] = "x", d[32] = "x";
    VMargStr(VMargStr(VMargStr(VMargStr(&t, a), b), c), d);
    EXPECT_STREQ(a, "register text");
    EXPECT_STREQ(b, "register text");
    EXPECT_STREQ(c, "pooled");
    EXPECT_STREQ(d, "");
    // Cut to the destination at a character boundary.
    VMpush({0, 0, OK_INT, 100});
    VmToken u = argsOf(1);
    char small[6];
    VMargStr(&u, small);
    EXPECT_STREQ(small, "regis");
    std::strcpy(reinterpret_cast<char*>(GlobalVars) + 400, "ab\x82\xa0");
    VMpush({0, 0, OK_INT, 100});
    VmToken w = argsOf(1);
    char four[4];
    VMargStr(&w, four);
    EXPECT_STREQ(four, "ab");
    // A register at the end of the array without a NUL stops at the array's end.
    std::memset(GlobalVars, 'z', sizeof(int32_t) * kGlobalVarCount);
    char tail[64];
    VMregisterText(4999, tail, sizeof tail);
    EXPECT_STREQ(tail, "zzzz");
    VmActivePool = {"", 0};
}

TEST(ArgProtocol, PushesAndDispatch) {
    VmStackDepth = 0;
    for (int i = 0; i < 300; i++) VMpushInt(nullptr, i);
    EXPECT_EQ(VmStackDepth, kVmStackSize);  // further pushes are dropped
    EXPECT_EQ((int32_t)VmStack[255].value, 255);
    VmStackDepth = 0;
    // "+" takes one right operand plus its left one.
    VMpush({0, 0, OK_INT, 40});
    VMpush({0, 0, OK_INT, 2});
    VMdispatch(VmToken{TF_SOURCE, 1, 19, 0});
    ASSERT_EQ(VmStackDepth, 1);
    EXPECT_EQ((int32_t)VmStack[0].value, 42);
    // ")" has no handler: nothing happens.
    VMdispatch(VmToken{TF_SOURCE, 0, 6, 0});
    EXPECT_EQ(VmStackDepth, 1);
    // A count larger than the stack holds never reads below it.
    VmStackDepth = 0;
    VMdispatch(VmToken{TF_SOURCE, 1, 19, 0});
    EXPECT_EQ(VmStackDepth, 1);
    // A pending command takes its arguments off the stack and does nothing.
    VmStackDepth = 0;
    VMpush({0, 0, OK_INT, 5});
    VMdispatch(VmToken{TF_SOURCE, 1, 277, 0});  // PcmStop
    EXPECT_EQ(VmStackDepth, 0);
}

TEST(RegOp, Table) {
    struct Case {
        uint32_t code;
        int32_t target, operand, result;
    } cases[] = {
        {0, 1, 9, 9},       {1, 0x0F, 0xF0, 0xFF},  {2, 0xFF, 0x0F, 0xF0}, {3, 0xFF, 0x0F, 0x0F},
        {4, 0xFF, 0x0F, 0xF0}, {16, INT32_MAX, 1, INT32_MIN}, {17, INT32_MIN, 1, INT32_MAX},
        {18, 0x10000, 0x10000, 0}, {34, -3, 5, -15}, {19, -7, 2, -3}, {20, -7, 2, -1},
        {35, -1, 2, 0x7FFFFFFF}, {19, 5, 0, 0}, {20, 5, 0, 0}, {19, INT32_MIN, -1, INT32_MIN}, {35, 5, 0, 0},
    };
    for (const Case& c : cases) {
        bool known = false;
        EXPECT_EQ(REGapplyOp(c.code, c.target, c.operand, &known), c.result) << c.code;
        EXPECT_TRUE(known);
    }
    bool known = true;
    EXPECT_EQ(REGapplyOp(128, 5, 7, &known), 5);
    EXPECT_FALSE(known);
}
