// The step's three ways of running code held against each other: every command by its
// handler, the commonest commands in line, and the decoded statement shapes whole. Each
// fixture game, each fuzz seed of the scheduler and a set of loops cut by every small
// budget must leave the same state after every tick whichever way runs.
#include "graphics/cell.h"
#include "script/cmdtable.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/quick.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "harness.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint64_t fnv(uint64_t h, const void* p, size_t n) {
    const auto* b = (const uint8_t*)p;
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
}

// Everything a tick of scripts can change, one hash a part so that a difference names
// the part: variables, stack, call stacks, context records, tasks and names.
struct TickState {
    uint64_t vars, stack, calls, records, tasks, names;
    bool operator==(const TickState&) const = default;
};
std::ostream& operator<<(std::ostream& o, const TickState& s) {
    return o << "vars " << s.vars << " stack " << s.stack << " calls " << s.calls << " records " << s.records
             << " tasks " << s.tasks << " names " << s.names;
}

TickState snapshot() {
    const uint64_t b = 0xCBF29CE484222325ull;
    TickState t{};
    t.vars = fnv(fnv(b, GlobalVars, sizeof GlobalVars), LocalVars, sizeof LocalVars);
    t.stack = fnv(fnv(b, &VmStackDepth, sizeof VmStackDepth), VmStack, sizeof VmStack);
    t.calls = fnv(fnv(b, CallDepths, sizeof CallDepths), CallStacks, sizeof CallStacks);
    t.records = b;
    for (int32_t i = 0; i < kCellTableSize; i++)
        if (const CellRec* c = CellTable[i]) t.records = fnv(fnv(t.records, &i, sizeof i), c, sizeof *c);
    t.tasks = fnv(b, &TaskList, sizeof TaskList);
    t.names = fnv(b, VmContextName, sizeof VmContextName);
    return t;
}

// The states after each tick of run() under each way of running.
template <class Run>
void expectSameWays(const std::string& what, Run run) {
    std::vector<TickState> ways[3];
    for (int32_t inl = 0; inl <= 2; inl++) {
        VmInline = inl;
        run(ways[inl]);
    }
    VmInline = 2;
    ASSERT_FALSE(ways[0].empty()) << what;
    for (int32_t inl = 1; inl <= 2; inl++) {
        ASSERT_EQ(ways[inl].size(), ways[0].size()) << what << " way " << inl;
        for (size_t k = 0; k < ways[0].size(); k++)
            ASSERT_EQ(ways[inl][k], ways[0][k]) << what << " way " << inl << " tick " << k;
    }
}

TEST(QuickSteps, FixtureGamesRunTheSameEveryWay) {
    std::vector<std::string> dirs{KESTREL_BINARY_DIR "/demo"};
    for (const auto& e : std::filesystem::directory_iterator(KESTREL_BINARY_DIR "/games"))
        if (e.is_directory()) dirs.push_back(e.path().string());
    ASSERT_GE(dirs.size(), 8u);
    for (const std::string& dir : dirs)
        expectSameWays(dir, [&](std::vector<TickState>& states) {
            // Each way on a fresh copy of the folder: a game may leave a save there that
            // the next run finds.
            const std::string copy = HARNtempDir() + "/game";
            std::error_code ec;
            std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << ec.message();
            HarnessRun run{copy, 120, {}};
            run.afterFrame = [&](uint32_t) { states.push_back(snapshot()); };
            HARNrun(run);
        });
}

// As the scheduler's fuzz target runs a seed, at its budget and at budgets that cut
// shapes short.
TEST(QuickSteps, SchedulerSeedsRunTheSameEveryWay) {
    int seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(KESTREL_SOURCE_DIR "/fuzz/corpus/vmrun")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        seeds++;
        for (uint32_t budget : {20000u, 41u, 7u, 2u})
            expectSameWays(e.path().string() + " budget " + std::to_string(budget), [&](std::vector<TickState>& states) {
                runImageAsStart(image.data(), image.size(), budget, 6, [&] { states.push_back(snapshot()); });
            });
    }
    EXPECT_GE(seeds, 10);
}

// Every shape the step decodes, beside the same statements with operands it leaves to
// the handlers (locals, a variable number past the array, a label not yet remembered),
// cut by every budget from 1 to 60 so that a tick ends inside each shape.
TEST(QuickSteps, ShapesCutByEveryBudgetLeaveWhatTheTokensLeave) {
    const std::string src =
        ":Start\n@1 = 5\n@2 = @1\n@3 = @1 * 3\n@@1 = 4\n@4 = @@1 + @1\n@5 = @9999 + 1\n@(@1) = 2\n"
        ":L\nCall \"S\"\n@1 = @1 + 1\nIf @1 < 9, \"L\"\nIf @1 == 0, \"L\"\nIf 0, \"L\"\nIf @3, \"M\"\n"
        ":M\nIf @@1, \"N\"\n:N\n@6 = @6 - 1\nIf @6 > 0 - 3, \"N\"\n@7 = @1 < @2\n@8 = @1[2]\n"
        "Jump \"P\"\n@9 = 1\n:P\n@10 = @10 | 6 ^ 3 & 7\nCMake 3\nCAnime 3, \"T\"\nWait 1\nJump \"Start\"\n"
        ":S\n@20 = @20 + 1\nReturn\n:T\n@30 = @30 + 2\nCall \"S\"\nWait 1\nJump \"T\"\n";
    for (uint32_t budget = 1; budget <= 60; budget++)
        expectSameWays("budget " + std::to_string(budget), [&](std::vector<TickState>& states) {
            ASSERT_TRUE(startSource(src));
            VmTickBudget = budget;
            for (int tick = 0; tick < 12; tick++) {
                runTicks(1);
                states.push_back(snapshot());
            }
            VmTickBudget = 1u << 25;
        });
}

// The decoder finds each shape by its tokens, and nothing in tokens of other shapes.
TEST(QuickSteps, DecoderFindsTheShapes) {
    const VmToken var{0, 0, OK_VAR, 1}, num{0, 0, OK_INT, 3}, str{1, 0, OK_STRING, 0}, loc{0, 0, OK_LOCAL, 1};
    auto cmd = [](uint16_t kind, uint8_t argc) { return VmToken{8, argc, kind, 0}; };
    const VmToken end = cmd(CMD_END, 0), set = cmd(CMD_ASSIGN, 1), plus = cmd(19, 1), less = cmd(24, 1);
    const struct {
        std::vector<VmToken> code;
        uint8_t op, bin, len, endAfter;
    } cases[] = {
        {{var, num, set, end}, QS_SET, QB_NONE, 4, 0},
        {{var, var, num, plus, set, end}, QS_SETOP, QB_ADD, 6, 0},
        {{var, num, cmd(CMD_INDEX, 1), set, end}, QS_NONE, 0, 0, 0},  // an operator short of an operand
        {{var, num, str, cmd(CMD_IF, 2), end}, QS_NONE, 0, 0, 0},      // an If of three values
        {{var, num, less, str, cmd(CMD_IF, 2), end}, QS_IFOP, QB_LT, 5, 1},
        {{num, str, cmd(CMD_IF, 2), cmd(CMD_JUMP, 1)}, QS_IF, QB_NONE, 3, 0},
        {{str, cmd(CMD_JUMP, 1)}, QS_JUMP, QB_NONE, 2, 0},
        {{str, cmd(CMD_CALL, 1)}, QS_CALL, QB_NONE, 2, 0},
        {{str, cmd(CMD_CALL, 2)}, QS_NONE, 0, 0, 0},
        {{cmd(CMD_RETURN, 0)}, QS_RETURN, QB_NONE, 1, 0},
        {{end}, QS_END, QB_NONE, 1, 0},
        {{loc, num, set, end}, QS_NONE, 0, 0, 0},
        {{var, num, set}, QS_NONE, 0, 0, 0},  // cut off by the code's end
        {{var, var, num, cmd(17, 1), set, end}, QS_NONE, 0, 0, 0},  // "/" goes to its handler
    };
    for (const auto& c : cases) {
        const std::vector<QuickStep> q = QKdecode(c.code.data(), (uint32_t)c.code.size());
        ASSERT_EQ(q.size(), c.code.size());
        EXPECT_EQ(q[0].op, c.op) << &c - cases;
        if (c.op) {
            EXPECT_EQ(q[0].bin, c.bin) << &c - cases;
            EXPECT_EQ(q[0].len, c.len) << &c - cases;
            EXPECT_EQ(q[0].endAfter, c.endAfter) << &c - cases;
        }
    }
}

}  // namespace
