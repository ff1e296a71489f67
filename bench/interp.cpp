// The interpreter against Lua 5.4 on the same loops, in one run: a counted loop (a
// counter, an addition, a comparison, a jump) and a call/return loop, in nanoseconds
// per token and per iteration; and one scheduler tick with 50 running tasks.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/cell.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "scripts.h"
#include "pairs.h"

#if __has_include(<lua.hpp>)
#include <lua.hpp>
#define KESTREL_HAVE_LUA 1
#endif

namespace {

constexpr int32_t kLoops = 1000000;
constexpr int32_t kCalls = 100000;

// Starts a game of one script whose main context runs the loop once per tick.
void startLoop(benchmark::State& state, const std::string& source) {
    if (!startSource(source)) state.SkipWithError("the benchmark script did not compile");
}

void report(benchmark::State& state, int64_t iterations, int64_t tokensPerIteration) {
    state.counters["ns/iter"] = benchmark::Counter((double)iterations, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["ns/token"] = benchmark::Counter((double)(iterations * tokensPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Counts @1 from 0 to iterations in one tick, body running before each count; tail
// follows the loop. tokens: the tokens one iteration runs.
void vmLoop(benchmark::State& state, const std::string& body, const char* tail, int32_t iterations, int64_t tokens) {
    startLoop(state, ":Start\n:Run\n@1 = 0\n:L\n" + body + "@1 = @1 + 1\nIf @1 < " + std::to_string(iterations) +
                         ", \"L\"\nWait 1\nJump \"Run\"\n" + tail);
    for (auto _ : state) {
        VMrunFrame();
        if (GlobalVars[1] != iterations) state.SkipWithError("the loop did not run to its end");
    }
    report(state, iterations, tokens);
}

// :L  @1 = @1 + 1  If @1 < n, "L": 12 tokens per iteration.
void BM_VmCountedLoop(benchmark::State& state) { vmLoop(state, "", "", kLoops, 12); }
BENCHMARK(BM_VmCountedLoop)->Unit(benchmark::kMillisecond);

// :L  Call "S"  @1 = @1 + 1  If @1 < n, "L"  with :S Return: 19 tokens per iteration.
void BM_VmCallReturnLoop(benchmark::State& state) { vmLoop(state, "Call \"S\"\n", ":S\nReturn\n", kCalls, 19); }
BENCHMARK(BM_VmCallReturnLoop)->Unit(benchmark::kMillisecond);

#ifdef KESTREL_HAVE_LUA
// The same loops in Lua, with a global counter as the script's global variable.
void luaLoop(benchmark::State& state, const char* code, int64_t iterations, int64_t tokens) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, code) != LUA_OK) {
        state.SkipWithError("the Lua chunk did not load");
        lua_close(L);
        return;
    }
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("the Lua chunk failed");
    }
    lua_close(L);
    report(state, iterations, tokens);
}
void BM_LuaCountedLoop(benchmark::State& state) {
    luaLoop(state, "g = 0 ::L:: g = g + 1 if g < 1000000 then goto L end", kLoops, 12);
}
BENCHMARK(BM_LuaCountedLoop)->Unit(benchmark::kMillisecond);
void BM_LuaCallReturnLoop(benchmark::State& state) {
    luaLoop(state, "local function s() return end g = 0 ::L:: s() g = g + 1 if g < 100000 then goto L end", kCalls,
            19);
}
BENCHMARK(BM_LuaCallReturnLoop)->Unit(benchmark::kMillisecond);
#endif

// One tick of 50 tasks, each adding to its own variable and waiting for the next tick;
// arg 2 with the decoded statement shapes, 1 with the commands in line only, as before
// the shapes were decoded.
void BM_VmTick50Tasks(benchmark::State& state) {
    VmInline = (int32_t)state.range(0);
    std::string src = ":Start\n:Make\nCMake @70\nCAnime @70, \"T\"\n@70 = @70 + 1\nIf @70 < 50, \"Make\"\n"
                      ":Idle\nWait 1\nJump \"Idle\"\n"
                      ":T\nCChk 71, 0 - 1\n:Again\n@(100 + @71) = @(100 + @71) + 1\nWait 1\nJump \"Again\"\n";
    startLoop(state, src);
    VMrunFrame();
    if (TaskList.count != 50) state.SkipWithError("the tasks did not start");
    for (auto _ : state) VMrunFrame();
    state.counters["ns/task"] =
        benchmark::Counter(50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    VmInline = 2;
}
BENCHMARK(BM_VmTick50Tasks)->ArgName("inline")->Arg(2)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    return BENCHmain(argc, argv, {{"counted loop / Lua", "BM_VmCountedLoop", "BM_LuaCountedLoop"},
                                  {"call/return loop / Lua", "BM_VmCallReturnLoop", "BM_LuaCallReturnLoop"},
                                  {"50-task tick, shapes / commands in line", "BM_VmTick50Tasks/inline:2",
                                   "BM_VmTick50Tasks/inline:1"}});
}
