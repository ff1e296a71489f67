// The scheduler and the interpreter step, through compiled scripts.
#include "base/appstate.h"
#include "graphics/cell.h"
#include "platform/headless/headless.h"
#include "vm/blocks.h"
#include "script/cmdtable.h"
#include "script/expr.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "harness.h"
#include "picwriter.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Appends id to the event log kept in variables 200 on (count in 199).
std::string logAs(int id) { return "@(200 + @199) = " + std::to_string(id) + "\n@199 = @199 + 1\n"; }
std::vector<int32_t> eventLog() { return std::vector<int32_t>(GlobalVars + 200, GlobalVars + 200 + GlobalVars[199]); }
// A main script that ends its work and then waits for ever.
const char kIdleTail[] = ":Idle\nWait 1\nJump \"Idle\"\n";

// A command whose handler a test chooses, taking DebugS's place in the table.
struct ProbeCommand {
    static constexpr uint16_t kIndex = 95;  // DebugS
    CmdHandler saved;
    explicit ProbeCommand(CmdHandler h) : saved(CmdTable[kIndex].handler) { CmdTable[kIndex].handler = h; }
    ~ProbeCommand() { CmdTable[kIndex].handler = saved; }
};
int32_t probeRuns, probeArgSum;
uint32_t probePlan[8];  // the status of each run

TEST(Scheduler, RepeatRunsAgainInTheSameTickOrTheNext) {
    ProbeCommand probe([](VmToken* t) {
        int32_t a = 0;
        VMargInt(t, &a);
        probeArgSum += a;
        VmStatus |= probeRuns < 8 ? probePlan[probeRuns] : 0;
        probeRuns++;
    });
    // Two repeats within the tick, then one at the next tick, then done.
    uint32_t plan[8] = {VS_REPEAT, VS_REPEAT, VS_REPEAT | VS_YIELD, 0};
    std::copy(plan, plan + 8, probePlan);
    ASSERT_TRUE(startSource(":Start\n"
                            "DebugS 7\n@60 = 1\n" + std::string(kIdleTail)));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(probeRuns, 3);
    EXPECT_EQ(probeArgSum, 21);  // its operand is pushed again for every run
    EXPECT_EQ(GlobalVars[60], 0);
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(probeRuns, 4);
    EXPECT_EQ(GlobalVars[60], 1);
}

TEST(Scheduler, MainFirstThenTasksInListOrderAndNewTasksInTheSameTick) {
    ASSERT_TRUE(startSource(":Start\n"
                            "CMake 1\nCMake 2\nCMake 3\nCAnime 2, \"T2\"\nCAnime 1, \"T1\"\n" + logAs(1500) +
                            kIdleTail + ":T1\n" + logAs(1) + "Wait 1\n" + logAs(11) + "Wait 100\n" + ":T2\n" +
                            logAs(2) + "CAnime 3, \"T3\"\nWait 1\n" + logAs(22) + "Wait 100\n" + ":T3\n" + logAs(3) +
                            "Wait 100\n"));
    EXPECT_EQ(runTicks(2), 0);
    EXPECT_EQ(eventLog(), (std::vector<int32_t>{1500, 2, 1, 3, 22, 11}));
    EXPECT_EQ(TaskList.count, 3);
}

TEST(Scheduler, StoppingALowerTaskSkipsNoTask) {
    // Task of cell 2 (position 1) stops cell 1 (position 0); cell 3 still runs this tick.
    ASSERT_TRUE(startSource(":Start\n"
                            "CMake 1\nCMake 2\nCMake 3\nCAnime 1, \"A\"\nCAnime 2, \"B\"\nCAnime 3, \"C\"\n" +
                            std::string(kIdleTail) + ":A\n" + logAs(1) + "Wait 100\n:B\nCAStop 1\n" + logAs(2) +
                            "Wait 1\n" + logAs(22) + "Wait 100\n:C\n" + logAs(3) + "Wait 1\n" + logAs(33) +
                            "Wait 100\n"));
    EXPECT_EQ(runTicks(2), 0);
    EXPECT_EQ(eventLog(), (std::vector<int32_t>{1, 2, 3, 22, 33}));
    ASSERT_EQ(TaskList.count, 2);
    EXPECT_EQ(TaskList.cells[0], 2);
    EXPECT_EQ(TaskList.cells[1], 3);
    EXPECT_NE(CellTable[1], nullptr);  // stopped, still on screen
    EXPECT_EQ(CellTable[1]->nextToken, 0u);
}

TEST(Scheduler, AContextRunsOnceATickEvenWhenItsTaskIsRestarted) {
    // Each task re-makes the other's cell (stopping its task) and starts it again before
    // waiting. The counter in @50 ends the exchange after 40 runs should a tick let them
    // go on; run once a tick each, the two cells swap list places every tick.
    auto side = [](int self, const char* label, int other, const char* otherLabel) {
        return std::string(":") + label + "\n@50 = @50 + 1\n" + logAs(self) + "If @50 > 40, \"" + label +
               "W\"\nCMake " + std::to_string(other) + "\nCAnime " + std::to_string(other) + ", \"" + otherLabel +
               "\"\n:" + label + "W\nWait 1\nJump \"" + label + "\"\n";
    };
    ASSERT_TRUE(startSource(":Start\nCMake 1\nCMake 2\nCAnime 1, \"A\"\nCAnime 2, \"B\"\n" + std::string(kIdleTail) +
                            side(1, "A", 2, "B") + side(2, "B", 1, "A")));
    EXPECT_EQ(runTicks(3), 0);
    EXPECT_EQ(eventLog(), (std::vector<int32_t>{1, 2, 2, 1, 1, 2}));
    EXPECT_EQ(TaskList.count, 2);
}

TEST(Scheduler, TasksThatFreeTheirOwnRecordEndCleanly) {
    // Each of these frees or replaces the running task's own record; the scheduler must
    // store nothing into it (AddressSanitizer watches), and the next task still runs.
    for (const char* end : {"CErase 5", "CErase", "CMake 5", "CInit", "CAStop 5, 1", "CAStop 0 - 1, 1"}) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(startSource(":Start\n"
                            "CMake 5\nCMake 6\nCAnime 5, \"T\"\nCAnime 6, \"U\"\n" + std::string(kIdleTail) +
                                ":T\n" + logAs(5) + end + "\n" + logAs(55) + "Wait 100\n:U\n" + logAs(6) +
                                "Wait 100\n"));
        EXPECT_EQ(runTicks(3), 0);
        std::vector<int32_t> log = eventLog();
        ASSERT_GE(log.size(), 1u);
        EXPECT_EQ(log[0], 5);
        EXPECT_EQ(std::count(log.begin(), log.end(), 55), 0);
        EXPECT_EQ(VMtaskPosition(5), -1);
        bool allStopped = std::string(end) == "CInit" || std::string(end) == "CErase" ||
                          std::string(end) == "CAStop 0 - 1, 1";
        // Cell 6 runs in the same tick unless the command ended every task.
        EXPECT_EQ(std::count(log.begin(), log.end(), 6), allStopped ? 0 : 1);
    }
}

TEST(Scheduler, TaskEndsAtTheEndOfItsCodeAndMainHoldsThere) {
    ASSERT_TRUE(startSource(":Start\n"
                            "CMake 4\nCAnime 4, \"T\"\n@61 = @61 + 1\nJump \"End\"\n:T\n@62 = @62 + 1\n:End\n"));
    EXPECT_EQ(runTicks(5), 0);
    EXPECT_EQ(GlobalVars[61], 1);
    EXPECT_EQ(GlobalVars[62], 1);
    EXPECT_EQ(TaskList.count, 0);
}

TEST(Scheduler, FiftyFirstTaskIsRefused) {
    std::string src = ":Make\nCMake @70\nCAnime @70, \"T\"\n@70 = @70 + 1\nIf @70 < 51, \"Make\"\nCall \"Sub\"\n" +
                      std::string(kIdleTail) + ":Sub\n@71 = 1\n" + kIdleTail + ":T\n@72 = @72 + 1\nWait 100\n";
    ASSERT_TRUE(startSource(src));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(TaskList.count, kTaskMax);
    EXPECT_EQ(VMtaskPosition(50), -1);
    EXPECT_EQ(GlobalVars[72], 50);
    EXPECT_EQ(GlobalVars[71], 1);
    EXPECT_EQ(CallDepths[kMainCallStack], 1);  // the main context's frame is intact
    EXPECT_STREQ(CallStacks[kMainCallStack][0].name, "_system.gks");
}

TEST(Scheduler, ForcedJumpFiresOnceAtTheNextTick) {
    ASSERT_TRUE(startSource(":Start\n"
                            "ForceJump 1, 3, 0, \"_system\", \"FJ\", 0x10\nForceJump 0, 3\n@81 = 1\n" +
                            std::string(kIdleTail) + ":FJ\n@80 = @80 + 1\n" + kIdleTail));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[80], 0);
    EXPECT_EQ(GlobalVars[81], 1);
    EXPECT_EQ(VmRequests, 0x10u);
    EXPECT_EQ(runTicks(4), 0);
    EXPECT_EQ(GlobalVars[80], 1);
    EXPECT_EQ(VmRequests, 0u);
}

TEST(Scheduler, LoadRequestIsServedFirstThenForcedJumps) {
    ASSERT_TRUE(startSource(":Start\nForceJump 1, 0, 0, \"_system\", \"FJ\", 0x10\n@1 = @1 + 1\n" +
                            std::string(kIdleTail) + ":FJ\n@2 = 1\n" + kIdleTail));
    EXPECT_EQ(runTicks(1), 0);
    HarnessTrace trace;
    trace.start();
    VmRequests = (1u << 24) | 5u | 0x10u;  // a load of slot 5 and a trigger
    EXPECT_EQ(runTicks(1), 0);
    trace.stop();
    EXPECT_EQ(trace.joined(), "SAVperformLoad");
    EXPECT_EQ(VmRequests, 5u);  // the load cleared its bit; the jump its trigger
    EXPECT_EQ(GlobalVars[2], 1);
}

TEST(Scheduler, PositionsFromOutsideAreCheckedBeforeUse) {
    ASSERT_TRUE(startSource(":Start\n"
                            "@1 = 1\n" + std::string(kIdleTail)));
    CellRec* m = CellTable[kMainContext];
    for (uint32_t bad : {0u, 99999u, 0xFFFFFFFFu}) {
        m->nextToken = bad;
        EXPECT_EQ(runTicks(2), 0);
        EXPECT_EQ(GlobalVars[1], 0);
    }
    m->scriptSlot = 17;  // a slot that holds nothing
    m->nextToken = 1;
    EXPECT_EQ(runTicks(1), 0);
    // A pending text is a pool reference of the context's script, checked against it.
    m->scriptSlot = VmRunningSlot = SCRfindSlot(-1, "_system");
    m->pendingText = 1;
    EXPECT_NE(VMpendingText(m), nullptr);
    m->pendingText = 0x7FFFFFFF;
    EXPECT_EQ(VMpendingText(m), nullptr);
}

TEST(Scheduler, ImageArgumentCountsNeverLowerTheStackBelowItsBottom) {
    // A hand-made image whose command claims far more operands than were pushed.
    TokenAsm a;
    a.label("Start").integer(4000).integer(2).integer(9).cmd(307, 120).cmd(3, 0);  // RegFill
    a.integer(10).cmd(307, 0xF0).cmd(3, 0);
    std::string dir = writeGame({});
    ASSERT_FALSE(dir.empty());
    std::vector<uint8_t> img = a.bytes();
    FILE* f = std::fopen((dir + "/ScrBin/_SYSTEM.GKX").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);
    ASSERT_TRUE(startGame(dir));
    EXPECT_EQ(runTicks(2), 0);
    EXPECT_GE(VmStackDepth, 0);
    EXPECT_LE(VmStackDepth, kVmStackSize);
}

TEST(Scheduler, DrawingSwitchOffEndsTheTick) {
    ASSERT_TRUE(startSource(":Start\n"
                            "@1 = 1\n" + std::string(kIdleTail)));
    AppState.drawing = 0;
    EXPECT_EQ(runTicks(1), 1);
    EXPECT_EQ(GlobalVars[1], 0);
}

TEST(Scheduler, StartFailsWithoutAStartScript) {
    std::string dir = writeGame({{"other", "@1 = 1\n"}});
    EXPECT_FALSE(startGame(dir));
}

TEST(Scheduler, StartsAtTheFirstLabelOrTheCodeStart) {
    ASSERT_TRUE(startSource("@1 = 1\n:Go\n@2 = 1\n" + std::string(kIdleTail)));
    runTicks(1);
    EXPECT_EQ(GlobalVars[1], 0);
    EXPECT_EQ(GlobalVars[2], 1);
    EXPECT_STREQ(CellTable[kMainContext]->scriptName, "_system");
    ASSERT_TRUE(startSource("@1 = 1\n@2 = 1\n"));
    runTicks(1);
    EXPECT_EQ(GlobalVars[1], 1);
}

}  // namespace

namespace {
// The step computes the common operators itself; the results must be the handlers'.
TEST(Scheduler, InlineOperatorsAgreeWithTheirHandlers) {
    const char* exprs[] = {"@1 + @2", "@1 - @2", "@1 * @2", "@1 <= @2", "@1 < @2", "@1 >= @2", "@1 > @2",
                           "@1 == @2", "@1 != @2", "@1 & @2", "@1 ^ @2", "@1 | @2", "@1[@2]", "@1 / @2",
                           "2147483647 + @2", "@1 * 65536 * 65536", "@@3 + @1", "@(@2 + 7) = @1",
                           "@(@2 - 1) + 1", "@(@2 + 4997) + 1", "@@(@2) + 1", "@@(@2) = 5", "@(\"x\") + 1"};
    const char* setup = "@1 = 0 - 7\n@2 = 3\n@@3 = 11\n";
    // The step relies on "[" and the binary operators taking one left operand each.
    ASSERT_EQ(CmdTable[5].leftOperands, 1);
    for (int k = 16; k <= CMD_ASSIGN; k++) ASSERT_EQ(CmdTable[k].leftOperands, 1) << k;
    // ... and on the indices and operand counts of the other commands it does itself.
    const struct {
        int32_t index;
        CmdHandler handler;
    } named[] = {{CMD_END, VMendStatement}, {CMD_LOCALREF, VMopLocalRef}, {CMD_GLOBALREF, VMopGlobalRef},
                 {CMD_JUMP, Jump},          {CMD_CALL, Call},             {CMD_RETURN, Return},
                 {CMD_IF, If}};
    for (const auto& n : named) {
        ASSERT_EQ(CmdTable[n.index].handler, n.handler) << n.index;
        ASSERT_EQ(CmdTable[n.index].leftOperands, 0) << n.index;
    }
    for (const char* e : exprs) {
        SCOPED_TRACE(e);
        int32_t byHandlers = evalExpr(e, setup);
        ASSERT_TRUE(startSource(std::string(":Start\n") + setup + "@4000 = " + e + "\n"));
        runTicks(1);
        EXPECT_EQ(GlobalVars[4000], byHandlers);
    }
}
}  // namespace

namespace {
// What a context holds inside a called subroutine, as the probe sees it.
struct CallView {
    int32_t depth, offset, slot, counter;
    std::string frameName, contextName;
    std::vector<char> recordName;
    bool operator==(const CallView&) const = default;
};
std::vector<CallView> callViews;

// The step does Jump, If, Call and Return itself once a label is remembered, and
// Return when the frame names the running script. Every other probe run forgets the
// labels and leaves bytes after the NUL of the frame's name (as a save may), so those
// commands take their handlers; both ways must leave the same frames and names.
TEST(Scheduler, InlineJumpsCallsAndReturnsLeaveWhatTheHandlersLeave) {
    ProbeCommand probe([](VmToken*) {
        const int32_t stack = FLOWstackOf(VmRunningContext);
        CallFrame& f = CallStacks[stack][0];
        CellRec* c = VmRunningRec;
        callViews.push_back({CallDepths[stack], f.offset, c->scriptSlot, GlobalVars[1], f.name,
                             VmContextName[VmRunningContext],
                             std::vector<char>(c->scriptName, c->scriptName + sizeof c->scriptName)});
        // Whatever the next jump or return must set again.
        std::memset(c->scriptName, 'q', sizeof c->scriptName - 1);
        c->scriptSlot = 0;
        VMsetContextName(VmRunningContext, "poison");
        if (callViews.size() % 2) {
            std::memset(SCRslot(VmRunningSlot)->labelCache, 0, sizeof SCRslot(VmRunningSlot)->labelCache);
            f.name[30] = 'x';
        }
    });
    const std::string loop = ":L\nCall \"S\"\n@1 = @1 + 1\nIf @1 < 6, \"L\"\n";
    const std::string sub = ":S\nDebugS 0\nJump \"T\"\n:T\nReturn\n";
    const std::string sources[] = {
        ":Start\n" + loop + kIdleTail + sub,
        ":Start\nCMake 3\nCAnime 3, \"Task\"\n" + std::string(kIdleTail) + ":Task\n" + loop +
            ":Hold\nWait 1\nJump \"Hold\"\n" + sub,
    };
    for (const std::string& src : sources) {
        callViews.clear();
        ASSERT_TRUE(startSource(src));
        runTicks(2);
        EXPECT_EQ(GlobalVars[1], 6);
        ASSERT_EQ(callViews.size(), 6u);
        const CallView& first = callViews[0];
        EXPECT_EQ(first.depth, 1);
        EXPECT_EQ(first.frameName, "_system.gks");
        EXPECT_EQ(std::string(first.recordName.data()), "_system");
        for (size_t k = 1; k < callViews.size(); k++) {
            SCOPED_TRACE(k);
            CallView v = callViews[k];
            EXPECT_EQ(v.counter, (int32_t)k);
            EXPECT_EQ(v.contextName, v.frameName);  // as the last Return set it
            v.counter = first.counter;
            v.contextName = first.contextName;
            EXPECT_EQ(v, first);
        }
        const CellRec* c = CellTable[src == sources[0] ? kMainContext : 3];
        EXPECT_EQ(std::vector<char>(c->scriptName, c->scriptName + sizeof c->scriptName), first.recordName);
        EXPECT_EQ(c->scriptSlot, first.slot);
        EXPECT_EQ(std::string(VmContextName[src == sources[0] ? kMainContext : 3]), first.frameName);
        EXPECT_EQ(CallDepths[src == sources[0] ? kMainCallStack : 0], 0);
    }
}
}  // namespace

namespace {
// If reads literal and global conditions itself and leaves the other kinds to its
// handler; the branch must be the same either way, on the first pass (label not yet
// remembered) and the second.
TEST(Scheduler, IfTakesTheSameBranchForEveryConditionKind) {
    const struct {
        const char* cond;
        bool taken;
    } cases[] = {{"1", true},     {"0", false},      {"@1", true},     {"@2", false}, {"@@3", true},
                 {"@@4", false},  {"@1 + 7", false}, {"@(@2 + 1)", true}, {"\"x\"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cond);
        ASSERT_TRUE(startSource(std::string(":Start\n@1 = 0 - 7\n@2 = 0\n@@3 = 11\n@@4 = 0\n:Again\nIf ") + c.cond +
                                ", \"Yes\"\n@(20 + @10) = 1\nJump \"Next\"\n:Yes\n@(20 + @10) = 2\n:Next\n"
                                "@10 = @10 + 1\nIf @10 < 2, \"Again\"\n" + kIdleTail));
        runTicks(1);
        EXPECT_EQ(GlobalVars[10], 2);
        EXPECT_EQ(GlobalVars[20], c.taken ? 2 : 1);
        EXPECT_EQ(GlobalVars[21], c.taken ? 2 : 1);
    }
}
}  // namespace

namespace {
// The tick budget counts every command, a statement end the step runs straight after an
// assignment or a return included: a step cut short stops right at that end.
TEST(Scheduler, StepBudgetStopsBeforeAStatementEnd) {
    const char* assigns = ":Start\n@1 = 1\n@2 = 2\n";
    const char* call = ":Start\nCall \"S\"\n@1 = 1\nWait 1\n:S\nReturn\n";
    const struct {
        const char* source;
        uint32_t budget;
        uint16_t nextKind;  // of the token the main context stops at
        int32_t var1, depth;
    } cases[] = {
        {assigns, 1, CMD_END, 1, 1}, {assigns, 2, OK_VAR, 1, 0}, {assigns, 3, CMD_END, 1, 1},
        {call, 2, CMD_END, 0, 0},    {call, 3, OK_VAR, 0, 0},    {call, 4, CMD_END, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " budget " + std::to_string(c.budget));
        ASSERT_TRUE(startSource(c.source));
        VmTickBudget = c.budget;
        runTicks(1);
        const CellRec* m = CellTable[kMainContext];
        const ScriptSlot* s = SCRslot(m->scriptSlot);
        ASSERT_TRUE(s && m->nextToken >= 1 && m->nextToken <= s->code.size());
        EXPECT_EQ(s->code[m->nextToken - 1].kind, c.nextKind);
        EXPECT_EQ(GlobalVars[1], c.var1);
        EXPECT_EQ(VmStackDepth, c.depth);
        VmTickBudget = 1u << 25;
    }
}
}  // namespace

namespace {
// The tick budget charges a command for the bytes it loads, decodes, draws or copies, so
// a loop of heavy commands that never waits ends its tick after as little work as a
// loop of cheap ones; the cut falls at the same place on every run.
TEST(Scheduler, TickBudgetChargesTheBytesACommandMoves) {
    constexpr uint32_t kBudget = 1u << 20;  // units; 16 bytes each
    const struct {
        const char* body;
        int32_t most;  // loops one tick may hold: the budget over the bytes each one moves
    } cases[] = {
        // A 200 x 200 picture: a surface of 160,000 bytes made and decoded into.
        {"LoadPic 10, \"pic.bmp\"\n", (int32_t)(kBudget * 16ull / (2 * 160000))},
        // 400 x 400 pixels copied: 640,000 bytes.
        {"SCopy 2, 1\n", (int32_t)(kBudget * 16ull / 640000)},
        // Fills of 640,000 bytes.
        {"SFillR 1, 0, 0, 400, 400, 0xFF00FF\n", (int32_t)(kBudget * 16ull / 640000)},
        // 4,900 registers filled: 19,600 bytes.
        {"RegFill 100, 4900, 7\n", (int32_t)(kBudget * 16ull / 19600)},
        // Every script surface looked at and freed: at least 1,000 entries of 256.
        {"SErase\n", (int32_t)(kBudget * 16ull / (1000 * 256))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        int32_t counts[2];
        for (int32_t& count : counts) {
            std::string dir = writeGame({{"_system", std::string(":Start\nSMake 1, 400, 400\nSMake 2, 400, 400\n"
                                                                 ":Heavy\n") + c.body +
                                                         "@1 = @1 + 1\nLoop 100000, \"Heavy\"\n" + kIdleTail}});
            ASSERT_FALSE(dir.empty());
            PICputFile(dir, "Graph", "pic.bmp", BMPimage(200, 200, 32, std::vector<uint32_t>(200 * 200, 0xFF336699)));
            ASSERT_TRUE(startGame(dir));
            VmTickBudget = kBudget;
            EXPECT_EQ(runTicks(1), 0);
            count = GlobalVars[1];
            VmTickBudget = 1u << 25;
        }
        EXPECT_GT(counts[0], 0);
        EXPECT_LE(counts[0], c.most) << c.most;
        EXPECT_EQ(counts[1], counts[0]);
    }
    // Commands alone: far more loops in the same budget.
    ASSERT_TRUE(startSource(":Start\n@1 = @1 + 1\nLoop 1000000, \"Start\"\n" + std::string(kIdleTail)));
    VmTickBudget = kBudget;
    EXPECT_EQ(runTicks(1), 0);
    VmTickBudget = 1u << 25;
    EXPECT_GT(GlobalVars[1], (int32_t)(kBudget / 8));
}

// The budget is the tick's: a context that spends it leaves none to the tasks after it,
// which run again at the next tick.
TEST(Scheduler, TickBudgetIsSharedByTheContextsOfATick) {
    ASSERT_TRUE(startSource(":Start\nCMake 1\nCAnime 1, \"T\"\n:Spin\n@1 = @1 + 1\nJump \"Spin\"\n"
                            ":T\n@2 = @2 + 1\nWait 1\nJump \"T\"\n"));
    VmTickBudget = 1000;
    EXPECT_EQ(runTicks(3), 0);
    VmTickBudget = 1u << 25;
    EXPECT_EQ(GlobalVars[2], 0);
    EXPECT_GT(GlobalVars[1], 3 * 1000 / 5);  // four units a loop
    EXPECT_LT(GlobalVars[1], 3 * 1000);
}
}  // namespace
