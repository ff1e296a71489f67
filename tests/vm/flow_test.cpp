// Labels, jumps, calls and returns across script files, through compiled scripts.
#include "graphics/cell.h"
#include "platform/headless/headless.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Small games of one or more scripts are written, started and run for a few ticks, and the
// variables, call depths, script names and message boxes then show where control went. A call
// pushes a frame with a script name and a code offset; Return pops it and loads that script again
// if need be. Offsets are in bytes, with 8 to a token, and a label on the first statement has
// offset 0. Since a jump does not end a tick, chains of calls and returns finish inside one
// runTicks(1).
const char kIdleTail[] = ":Idle\nWait 1\nJump \"Idle\"\n";
// The literal is split because a hex escape takes in as many hex digits as follow, and the "de" of
// "der" would be read as part of \x81.
const std::string kTitle = "dada\xEF\xBC\x81\xEF\xBC\x81" "der";  // in UTF-8

// Collects the texts in the order shown, so a test can compare the whole sequence at once.
std::vector<std::string> boxTexts() {
    std::vector<std::string> v;
    for (const HLmessageBoxRecord& b : HLmessageBoxes()) v.push_back(b.text);
    return v;
}

// The game has 65 scripts: _system, sub and f0 to f62. The first 64 fill the cache, f62 pushes out
// _system, and the return loads _system again at the cost of f0. The frame therefore has to hold
// the caller's name and offset, not a pointer into its loaded code.
TEST(Flow, CallAndReturnAcrossFilesSurviveEvictionOfTheCaller) {
    // sub loads 63 other scripts, so the cache evicts the caller before it returns.
    std::vector<std::pair<std::string, std::string>> game = {
        {"_system", ":Start\n@1 = 1\nExtCall \"sub\", \"S\"\n@2 = 1\n" + std::string(kIdleTail)},
        {"sub", ":S\nRegPrintf 3000, 4, \"f%d\", @91\nGetExtLabel 3000, \"L\", 92 + @91\n@91 = @91 + 1\n"
                "If @91 < 63, \"S\"\n@3 = 1\nReturn\n"}};
    // Each fN begins with its label, so a successful lookup stores 0. In sub, RegPrintf builds the
    // name in variable 3000 onwards and @91 counts the scripts, with results going to @92 up to
    // @154.
    for (int i = 0; i < 63; i++) game.push_back({"f" + std::to_string(i), ":L\n@4 = 1\n"});
    ASSERT_TRUE(startGame(writeGame(game)));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[91], 63);
    // A script or label that was not found would have stored -1.
    for (int i = 0; i < 63; i++) ASSERT_EQ(GlobalVars[92 + i], 0) << i;  // each found at offset 0
    EXPECT_EQ(GlobalVars[3], 1);
    EXPECT_EQ(GlobalVars[2], 1);
    EXPECT_EQ(GlobalVars[1], 1);  // returned after the ExtCall, not to the script's start
    // The oldest scripts left the cache: the caller first, then f0 (for the caller's reload).
    EXPECT_EQ(SCRfindSlot(-1, "f0"), 0);
    EXPECT_NE(SCRfindSlot(-1, "_system"), 0);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
    EXPECT_STREQ(VMcurrentScriptName(), "_system.gks");
    EXPECT_TRUE(HLmessageBoxes().empty());
}

// The stack holds 32 frames. The 33rd call is refused with the depth still at 32, and the script
// stops for good, so @2 stays 0 however many ticks follow.
TEST(Flow, CallStackOverflowAndUnderflowAreFatalWithAMessage) {
    struct Case {
        const char* source;
        const char* text;
        int32_t depth;
    } cases[] = {
        {":Start\n:R\n@1 = @1 + 1\nCall \"R\"\n", "Call stack over", 32},
        {":Start\n:R\n@1 = @1 + 1\nExtCall \"_system\", \"R\"\n", "Call stack over", 32},
        {":Start\n@1 = 1\nReturn\n@2 = 1\n", "Call stack under", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(startSource(c.source));
        // Counted after loading, so boxes left by an earlier case do not matter.
        size_t boxes = HLmessageBoxes().size();
        EXPECT_EQ(runTicks(3), 1);
        EXPECT_EQ(VmStatus & VS_FATAL, VS_FATAL);
        ASSERT_EQ(HLmessageBoxes().size(), boxes + 1);
        EXPECT_EQ(HLmessageBoxes().back().text, c.text);
        EXPECT_EQ(HLmessageBoxes().back().title, kTitle);
        EXPECT_EQ(CallDepths[kMainCallStack], c.depth);
        EXPECT_EQ(GlobalVars[2], 0);
    }
    // Belongs to the last case, whose Return had no frame; the two overflow cases would leave 33
    // here.
    EXPECT_EQ(GlobalVars[1], 1);
}

TEST(Flow, MissingLabelsAreReportedAndTheScriptRunsOn) {
    ASSERT_TRUE(startSource(":Start\nJump \"Nope\"\n@1 = 1\nCall \"Gone\"\n@2 = 1\nIf 1, \"Nope\"\n@3 = 1\n"
                            "ExtCall \"_system\", \"Lost\"\n@4 = 1\nExtCall \"absent\", \"L\"\n@5 = 1\n"
                            "ExtJump \"absent\", \"L\"\n@6 = 1\nExtJump \"_system\", \"Lost\"\n@7 = 1\n" +
                            std::string(kIdleTail)));
    EXPECT_EQ(runTicks(1), 0);
    // Each failed jump or call falls through to the next statement, within the same tick.
    for (int v = 1; v <= 7; v++) EXPECT_EQ(GlobalVars[v], 1) << v;
    // Seven statements fail but six boxes appear: of the two that name the absent script, only one
    // reports.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Label Nope not found", "Label Gone not found",
                                                     "Label Nope not found", "Label Lost not found",
                                                     "ExtLabel absent.gks not found.", "Label Lost not found"}));
    // A call whose target is missing must push no frame, or a later Return would come back to the
    // wrong place.
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
    EXPECT_STREQ(CellTable[kMainContext]->scriptName, "_system");
}

TEST(Flow, FileNamesWithOrWithoutTheirExtension) {
    ASSERT_TRUE(startGame(writeGame({{"_system", ":Start\nExtCall \"dir/../b.gks\", \"X\"\nExtCall \"b\", \"X\"\n"
                                                 "ExtCall \"b.gks\", \"X\"\n" + std::string(kIdleTail)},
                                     {"b", ":X\n@1 = @1 + 1\nReturn\n"}})));
    EXPECT_EQ(runTicks(1), 0);
    // "b" and "b.gks" reach the same script, which makes two calls. The refused one reports a box
    // and the script carries on.
    EXPECT_EQ(GlobalVars[1], 2);  // a folder part that leaves the game folder is refused
    ASSERT_EQ(HLmessageBoxes().size(), 1u);
}

// Two frames are on the stack at B: the return into Start at the bottom and the return into A on
// top. An amount of 0 or less drops nothing, and a negative one picks the frame to report, counted
// from the top. CallPop 3 has to come last because it empties the stack, which is also why B ends
// in an idle loop and not in a Return.
TEST(Flow, CallPopReportsAndDrops) {
    std::string src = ":Start\nCall \"A\"\n" + std::string(kIdleTail) + ":A\nCall \"B\"\nReturn\n:B\n" +
                      "CallPop 0, 10\nCallPop 0 - 1, 11, 3000, 12\nCallPop 0 - 9, 13, 3010, 14\n"
                      "CallPop 3, 15, 3020, 16\nGetLabel \"B\", 3030, 17\nGetLabel \"Zz\", 3040, 18\n"
                      "GetExtLabel \"_system\", \"B\", 19\nGetExtLabel \"none\", \"B\", 20\n" +
                      kIdleTail;
    ASSERT_TRUE(startSource(src));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[10], 2);  // depth only
    EXPECT_EQ(GlobalVars[11], 2);
    EXPECT_EQ(regText(3000), "_system.gks");
    EXPECT_GT(GlobalVars[12], GlobalVars[14]);  // the top frame returns later in the code than the bottom one
    EXPECT_EQ(GlobalVars[13], 2);               // below the bottom: the bottom frame
    EXPECT_EQ(GlobalVars[14], 16);              // after "Call A" (three tokens)
    EXPECT_EQ(GlobalVars[15], 0);  // three dropped from two: depth 0, the bottom frame reported
    EXPECT_EQ(GlobalVars[16], 16);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
    EXPECT_EQ(regText(3030), "_system.gks");
    EXPECT_GT(GlobalVars[17], 0);
    EXPECT_EQ(GlobalVars[18], -1);
    // GetExtLabel on the running script must agree with GetLabel.
    EXPECT_EQ(GlobalVars[19], GlobalVars[17]);
    EXPECT_EQ(GlobalVars[20], -1);
    EXPECT_TRUE(HLmessageBoxes().empty());
}

TEST(Flow, RegisterWritesOfFlowCommandsStayInsideTheVariables) {
    ASSERT_TRUE(startSource(":Start\nCall \"A\"\n:A\nGetLabel \"A\", 4999, 1\nCallPop 0 - 1, 2, 4998, 3\n"
                            "GetLabel \"A\", 3000, 4\n" + std::string(kIdleTail)));
    // The name and its NUL take 12 bytes, that is variables 3000 to 3002. This marker sits in the
    // next one and would show a copy that writes a fixed, longer length.
    GlobalVars[3003] = 0x11223344;
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(regText(3000), "_system.gks");
    EXPECT_EQ(GlobalVars[3003], 0x11223344);  // nothing past the text's NUL
    // Call "A" is three tokens, 3 × 8 = 24, and label A follows directly.
    EXPECT_EQ(GlobalVars[1], 24);
    // Variable 4999 is the last, so a name written at 4998 has 8 bytes: seven characters and the
    // NUL.
    EXPECT_EQ(regText(4998), "_system");  // cut to the last 8 bytes of the variables
}

TEST(Flow, CallSubCopiesItsArguments) {
    ASSERT_TRUE(startGame(writeGame({{"_system", ":Start\nCallSub \"S\", 2100, 5, 6, 7\n"
                                                 "ExtCallSub \"o\", \"T\", 4998, 8, 9, 10\n" +
                                                     std::string(kIdleTail) + ":S\n@1 = @2100 + @2101 + @2102\nReturn\n"},
                                     {"o", ":T\n@2 = @4998 + @4999\nReturn\n"}})));
    EXPECT_EQ(runTicks(1), 0);
    // The arguments land in consecutive variables from 2100, and S adds them: 5 + 6 + 7.
    EXPECT_EQ(GlobalVars[1], 18);
    // 8 and 9 go to @4998 and @4999. The 10 is dropped instead of being written past the end.
    EXPECT_EQ(GlobalVars[2], 17);  // the third argument had no variable to go to
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
}

TEST(Flow, CallSubOverflowOnlyReports) {
    ASSERT_TRUE(startSource(":Start\n:R\n@1 = @1 + 1\nCallSub \"R\", 2100, 1\n@2 = 1\n" + std::string(kIdleTail)));
    EXPECT_EQ(runTicks(1), 0);
    // 32 calls succeed and the 33rd is refused. Unlike Call, CallSub then runs on to the next
    // statement with no box and no fatal stop, leaving the 32 frames in place.
    EXPECT_EQ(GlobalVars[1], 33);
    EXPECT_EQ(GlobalVars[2], 1);
    EXPECT_EQ(CallDepths[kMainCallStack], 32);
    EXPECT_TRUE(HLmessageBoxes().empty());
}

// CallPush adds a frame without jumping, so the next Return goes to a place that was never called
// from. The push for the missing script must add nothing, or that Return would take its frame
// instead of the one for "o".
TEST(Flow, CallPushMakesReturnGoThere) {
    ASSERT_TRUE(startGame(writeGame({{"_system", ":Start\nGetExtLabel \"o\", \"Back\", 50\nCallPush \"o\", @50\n"
                                                 "CallPush \"missing\", 0\nReturn\n@1 = 1\n"},
                                     {"o", "@2 = 1\n:Back\n@3 = 1\n" + std::string(kIdleTail)}})));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 0);
    // Back lies after the first statement of "o", so @2 shows that the offset was used and not the
    // script's start.
    EXPECT_EQ(GlobalVars[2], 0);
    EXPECT_EQ(GlobalVars[3], 1);
    EXPECT_STREQ(VMcurrentScriptName(), "o");  // the name the script was first loaded under
}

// Offset 3 falls inside the first 8-byte token and 800000 lies far beyond the code. In both cases
// Return uses up the frame and the script goes on with the statement after it.
TEST(Flow, ReturnToAnOffsetThatNamesNoTokenDoesNothing) {
    ASSERT_TRUE(startSource(":Start\nCallPush \"_system\", 3\nReturn\n@1 = 1\nCallPush \"_system\", 800000\n"
                            "Return\n@2 = 1\n" + std::string(kIdleTail)));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(GlobalVars[2], 1);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
}

// Connect always moves the main context, even when a task asks. In tick 1 the main script is
// already idling when the task runs, so "next" is only entered in tick 2. Its own Connect then
// takes effect at once: @4 is skipped and "third" runs in that same tick.
TEST(Flow, ConnectFromMainAndFromATask) {
    ASSERT_TRUE(startGame(writeGame(
        {{"_system", ":Start\nCMake 3\nCAnime 3, \"T\"\n" + std::string(kIdleTail) +
                         ":T\nExtCall \"o\", \"X\"\nConnect \"next\"\n@1 = 1\nWait 100\n"},
         {"o", ":X\nReturn\n"},
         {"next", "@2 = 1\n:Go\n@3 = 1\nConnect \"third.gks\"\n@4 = 1\n"},
         {"third", ":Z\n@5 = 1\n" + std::string(kIdleTail)}})));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);  // the task runs on after Connect
    // The task's own calls leave the main context's script name alone.
    EXPECT_STREQ(VMcurrentScriptName(), "next");
    // The task's name went to "o" and came back with the Return.
    EXPECT_STREQ(VmContextName[3], "_system.gks");
    EXPECT_STREQ(CellTable[kMainContext]->scriptName, "next");
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[2], 0);  // at its first label
    EXPECT_EQ(GlobalVars[3], 1);
    EXPECT_EQ(GlobalVars[4], 0);
    EXPECT_EQ(GlobalVars[5], 1);
    EXPECT_STREQ(VMcurrentScriptName(), "third.gks");
}

// CMake gave the cell surface 7 and position 100, 200. The jump into another script clears these,
// yet the task keeps its place in the list and runs the new code in the same tick.
TEST(Flow, ExtJumpFromATaskWipesItsRecord) {
    ASSERT_TRUE(startGame(writeGame({{"_system", ":Start\nCMake 3, 7, 1, 2, 30, 40, 100, 200\nCAnime 3, \"T\"\n" +
                                                     std::string(kIdleTail) + ":T\nExtJump \"o\", \"X\"\n"},
                                     {"o", ":X\n@1 = 1\nWait 100\n"}})));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    const CellRec* c = CellTable[3];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->srcSurface, 0);
    EXPECT_EQ(c->posX, 0);
    EXPECT_EQ(c->dstSurface, 0);  // drawing fields too
    EXPECT_STREQ(c->scriptName, "o");
    EXPECT_EQ(VMtaskPosition(3), 0);
}

// Kind 2 reserves a call, and -1 as context means the one that asks. WaitR takes it up: L runs,
// its Return comes back behind WaitR, and the five ticks are not waited out, so @1 and @9 are set
// in tick 1 too.
TEST(Flow, ReservedCallIsTakenUpByWaitR) {
    ASSERT_TRUE(startGame(writeGame({{"_system", ":Start\nExtCall \"o\", \"X\"\n@9 = 1\n" + std::string(kIdleTail)},
                                     {"o", ":X\nReserveJump 2, 0 - 1, \"\", \"L\"\nWaitR 5\n@1 = 1\nReturn\n"
                                           ":L\n@2 = 1\nReturn\n"}})));
    EXPECT_EQ(runTicks(1), 0);
    // The empty name was the reserving context's script, o.gks, at the time.
    EXPECT_EQ(GlobalVars[2], 1);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(GlobalVars[9], 1);
    // A reservation is good for one use.
    EXPECT_EQ(FLOWreservationOf(kMainContext), nullptr);
}

TEST(Flow, ReserveJumpKindsAndCancels) {
    // Kind 1 reserves a jump, so nothing returns to @1 = 1. Kind 0 cancels: with 7 the entry of
    // that context, with -2 those of all contexts. The main script therefore has to reserve again
    // before WaitR.
    ASSERT_TRUE(startSource(":Start\nReserveJump 1, 0 - 1, \"_system\", \"J\"\nReserveJump 1, 7, \"_system\", \"J\"\n"
                            "ReserveJump 0, 7\nReserveJump 1, 8, \"_system\", \"J\"\nReserveJump 0, 0 - 2\n"
                            "ReserveJump 1, 0 - 1, \"_system\", \"J\"\nWaitR 3\n@1 = 1\n" +
                            std::string(kIdleTail) + ":J\n@2 = 1\n" + kIdleTail));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 0);
    EXPECT_EQ(GlobalVars[2], 1);
    // Contexts 7 and 8 never reach a WaitR, so their entries can only have been emptied by the
    // cancels.
    for (const JumpReservation& r : JumpReservations) EXPECT_EQ(r.kind, 0);
}

TEST(Flow, ForceJumpSlotsOutsideTheEightAreRefused) {
    // Slots run from 0 to 7, so 8 and -1 are the nearest values outside at either end. Slot 2 is
    // valid, but it is set and cleared within one tick.
    ASSERT_TRUE(startSource(":Start\nForceJump 1, 8, 0, \"_system\", \"F\", 1\nForceJump 1, 0 - 1, 0, \"_system\", "
                            "\"F\", 1\nForceJump 0, 8\n@1 = 1\nForceJump 1, 2, 0, \"_system\", \"F\", 4\n"
                            "ForceJump 2, 2\nForceJump 0, 2\n" + std::string(kIdleTail) + ":F\n@2 = 1\n" + kIdleTail));
    EXPECT_EQ(runTicks(3), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(GlobalVars[2], 0);  // the cleared slot raised nothing
    EXPECT_EQ(VmRequests, 0u);
}

TEST(Flow, NamesTooLongForAFrameAreRefused) {
    std::string longName(40, 'n');
    ASSERT_TRUE(startSource(":Start\nExtCall \"" + longName + "\", \"X\"\nConnect \"" + longName + "\"\n@1 = 1\n" +
                            kIdleTail));
    // Neither refusal stops the script: the call pushes no frame, and Connect leaves the current
    // script running to @1 = 1.
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
}

}  // namespace
