/*
 * Evaluates script expressions and checks their values, the variables they store and the status a
 * run ends with. evalExpr handles single expressions, after optional setup statements, while
 * loadSource and runStraight run whole scripts. Variables, VmInput and VMendTaskHook are shared
 * between tests, so a test that depends on them sets or clears them itself.
 */
#include "script/expr.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>

// Each expression is evaluated twice: folded by the compiler from literals, and at run
// time from variables (which the compiler cannot fold).
TEST(Expressions, FoldedAndRunTimeAgree) {
    // Shift counts wrap at 32, so 1 << 33 is 1 << 1, or 2, and dividing by zero gives 0. A full
    // turn is 65536: %Ang(0, 1) is a quarter of it, 16384, and %SinMul(8192, -100) is -70.7 cut to
    // -70. Rows with a single operand add @2 as 0, so the same two-variable setup serves them.
    struct Case {
        const char* folded;
        const char* runtime;  // @1 = a, @2 = b
        int32_t a, b, result;
    } cases[] = {
        {"7 / -2", "@1 / @2", 7, -2, -3},
        {"7 % -2", "@1 % @2", 7, -2, 1},
        {"-7 % 2", "@1 % @2", -7, 2, -1},
        {"7 / 0", "@1 / @2", 7, 0, 0},
        {"7 % 0", "@1 % @2", 7, 0, 0},
        {"0x80000000 / -1", "@1 / @2", INT32_MIN, -1, INT32_MIN},
        {"0x80000000 % -1", "@1 % @2", INT32_MIN, -1, 0},
        {"1 << 33", "@1 << @2", 1, 33, 2},
        {"1 << 32", "@1 << @2", 1, 32, 1},
        {"-8 >> 1", "@1 >> @2", -8, 1, -4},
        {"-8 >> 33", "@1 >> @2", -8, 33, -4},
        {"%BitSHR(-8, 1)", "%BitSHR(@1, @2)", -8, 1, 0x7FFFFFFC},
        {"%BitSHL(3, 34)", "%BitSHL(@1, @2)", 3, 34, 12},
        {"%BitMask(0xFF, 0x0F)", "%BitMask(@1, @2)", 0xFF, 0x0F, 0xF0},
        {"%SinMul(16384, 100)", "%SinMul(@1, @2)", 16384, 100, 100},
        {"%CosMul(32768, 100)", "%CosMul(@1, @2)", 32768, 100, -100},
        {"%SinMul(8192, -100)", "%SinMul(@1, @2)", 8192, -100, -70},
        {"%Ang(0, 1)", "%Ang(@1, @2)", 0, 1, 16384},
        {"%Ang(-1, 0)", "%Ang(@1, @2)", -1, 0, 32768},
        {"%Ang(0, -1)", "%Ang(@1, @2)", 0, -1, -16384},
        {"%Ang(1, 1)", "%Ang(@1, @2)", 1, 1, 8192},
        {"%Ang(-1, -1)", "%Ang(@1, @2)", -1, -1, -24576},
        // Off the axes the angle is truncated toward zero, in all four quadrants.
        {"%Ang(1, 2)", "%Ang(@1, @2)", 1, 2, 11547},     // 11547.98
        {"%Ang(5, 7)", "%Ang(@1, @2)", 5, 7, 9914},      // 9914.56
        {"%Ang(3, 4)", "%Ang(@1, @2)", 3, 4, 9672},      // 9672.04
        {"%Ang(-3, 4)", "%Ang(@1, @2)", -3, 4, 23095},   // 23095.96
        {"%Ang(-3, -4)", "%Ang(@1, @2)", -3, -4, -23095},
        {"%Ang(1, -2)", "%Ang(@1, @2)", 1, -2, -11547},
        {"%Ang(5, -7)", "%Ang(@1, @2)", 5, -7, -9914},
        {"%Ang(-2147483648, -1)", "%Ang(@1, @2)", INT32_MIN, -1, -32767},  // -32767.99999
        {"%Dist(3, 4)", "%Dist(@1, @2)", 3, 4, 5},
        {"%Dist(-1, 1)", "%Dist(@1, @2)", -1, 1, 1},
        {"%Sqrt(99)", "%Sqrt(@1) + @2", 99, 0, 9},
        {"2147483647 + 1", "@1 + @2", INT32_MAX, 1, INT32_MIN},
        {"65536 * 65536", "@1 * @2", 65536, 65536, 0},
        {"3 <= 3", "@1 <= @2", 3, 3, 1},
        {"-1 < 0", "@1 < @2", -1, 0, 1},
        {"4 >= 5", "@1 >= @2", 4, 5, 0},
        {"4 != 5", "@1 != @2", 4, 5, 1},
        {"2 && 0", "@1 && @2", 2, 0, 0},
        {"0 || 5", "@1 || @2", 0, 5, 1},
        {"6 & 3 | 8 ^ 1", "@1 & 3 | 8 ^ @2", 6, 1, 11},
        {"- ~ 5", "- ~ @1 + @2", 5, 0, 6},
        {"! - 0", "! - @1 + @2", 0, 0, 1},
        {"1 + 2 * 3 - 4", "@1 + 2 * 3 - @2", 1, 4, 3},
        {"(1 + 2) * 3", "(@1 + @2) * 3", 1, 2, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evalExpr(c.folded), c.result) << c.folded;
        std::string setup = "@1 = " + std::to_string(c.a) + "\n@2 = " + std::to_string(c.b);
        EXPECT_EQ(evalExpr(c.runtime, setup), c.result) << c.runtime;
    }
}

TEST(Expressions, AssignmentAndReferences) {
    VARreset();
    // An assignment yields the value it stored, so @3 = (@4 = 9) + 1 leaves 9 in @4 and 10 in @3.
    int32_t slot = loadSource("assign", "@1 = @2 = 3\n@10 = 5\n@3 = (@4 = 9) + 1\n@20[2] = 7\n@@5 = 6\n@6 = @@5\n");
    ASSERT_NE(slot, 0);
    runStraight(slot);
    EXPECT_EQ(VARget(1), 3);
    EXPECT_EQ(VARget(2), 3);
    EXPECT_EQ(VARget(10), 5);
    EXPECT_EQ(VARget(4), 9);
    EXPECT_EQ(VARget(3), 10);
    EXPECT_EQ(VARget(22), 7);  // x[i] is variable x + i
    // @@5 is a local of the context the script ran in, here the main one.
    EXPECT_EQ(*LOCALptr(kMainContext, 5), 6);
    EXPECT_EQ(VARget(6), 6);
    // Out-of-range references store nothing and do not fault.
    EXPECT_EQ(evalExpr("(@99999 = 4) + (@@64 = 1)"), 5);
}

TEST(Expressions, InputAndRandomFunctions) {
    VmInput = {};
    EXPECT_EQ(evalExpr("%MouseX + %MouseY + %MouseBL + %MouseBR + %PADALL + %FileFlag"), 0);
    VmInput.mouseX = 10;
    VmInput.mouseY = 10;
    // The near edge belongs to the box and the far edge does not: x = 10 hits, while x = 10 + 5 =
    // 15 misses.
    EXPECT_EQ(evalExpr("%AINBOX(10, 10, 5, 5)"), 1);
    VmInput.mouseX = 15;
    EXPECT_EQ(evalExpr("%AINBOX(10, 10, 5, 5)"), 0);
    VmInput.mouseX = 12;
    VmInput.padAll = 0x30;
    // Scaling x by 1000 keeps both inputs visible in one result: 12 * 1000 + 48, which is 0x30.
    EXPECT_EQ(evalExpr("%MouseX * 1000 + %PADALL"), 12048);
    VmInput = {};
    // A result lies below the argument, so 1 leaves only 0, and an argument of 0 gives 0 as well.
    EXPECT_EQ(evalExpr("%Random(1) + %Random(0)"), 0);
    int32_t r = evalExpr("%Random2(6)");
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 6);
    EXPECT_EQ(evalExpr("%Random2(0)"), 0);
}

TEST(Expressions, EndOfCodeHoldsTheMainContext) {
    int32_t slot = loadSource("end", "@1 = 1\n");
    ASSERT_NE(slot, 0);
    uint32_t status = runStraight(slot);
    EXPECT_EQ(status, VS_REPEAT | VS_YIELD);
    // A cell task that runs off its code ends.
    int32_t ended = -1;
    // The hook lambda captures nothing, so it reaches the local through this static pointer.
    static int32_t* endedAt;
    endedAt = &ended;
    VMendTaskHook = [](int32_t context) { *endedAt = context; };
    // The last argument is the context to run in, and the hook must report the same 7.
    EXPECT_EQ(runStraight(slot, 0, 7), (uint32_t)VS_TASKEND);
    EXPECT_EQ(ended, 7);
    // Left set, the hook would later write through a pointer to a local that is gone once this
    // test returns.
    VMendTaskHook = nullptr;
}
