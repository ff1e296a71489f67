#include "harness.h"
#include "platform/platform.h"
#include "script/cmdtable.h"
#include "script/compiler.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "base/checked.h"
#include "base/work.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}
const char* kStory = ":Start\n@1 = 5\nJump \"Start\"\n:Start\n@2 = 6\n:End\n";
}  // namespace

TEST(ScriptCache, CompileWriteLoadRoundTrip) {
    SCRreset();
    std::vector<uint8_t> image = compile(kStory);
    ASSERT_FALSE(image.empty());
    std::vector<VmToken> code = Compiler.code;
    std::string dir = HARNtempDir();
    writeFile(dir + "/ScrBin/story.GKX", image);
    PLTsetGameFolder(dir.c_str());

    int32_t slot = SCRload(-1, "story");
    ASSERT_EQ(slot, -1) << SCRlastError();
    ScriptSlot* s = SCRslot(slot);
    EXPECT_STREQ(s->baseName, "story");
    EXPECT_STREQ(s->givenName, "story");
    ASSERT_EQ(s->tokenCount, code.size());
    EXPECT_EQ(std::memcmp(s->code.data(), code.data(), code.size() * 8), 0);
    EXPECT_EQ(s->code.back().kind, CMD_ENDOFCODE);  // the sentinel after the last token
    ASSERT_EQ(s->labels.size(), 3u);
    // The first label in definition order; a later label of a name hides the earlier.
    EXPECT_EQ(SCRlabelOffset(slot, nullptr), 0);
    EXPECT_EQ(SCRlabelOffset(slot, "Start"), (int64_t)s->labels[1].code);
    EXPECT_EQ(SCRlabelOffset(slot, "End"), (int64_t)s->tokenCount * 8);  // addresses the sentinel
    EXPECT_EQ(SCRlabelOffset(slot, "Nowhere"), -1);
    // The string operand resolves against this image's pool.
    SCRactivatePool(slot);
    EXPECT_STREQ(VMpoolText(s->code[4].value), "Start");

    // Story.gks, story and STORY.GKX are one slot; a second load moves it to the front.
    ASSERT_NE(loadImage("other", image), 0);
    EXPECT_EQ(ScriptMru[0], 2);
    EXPECT_EQ(SCRload(-1, "Story.gks"), slot);
    EXPECT_EQ(ScriptMru[0], 1);
    EXPECT_EQ(SCRload(-1, "STORY.GKX"), slot);
    EXPECT_STREQ(SCRslot(slot)->givenName, "story");
    EXPECT_EQ(SCRfindSlot(-1, "Scripts\\story.gks"), 0);  // a folder part is never found

    // A missing file fails and leaves no named slot.
    EXPECT_EQ(SCRload(-1, "missing"), 0);
    EXPECT_EQ(SCRfindSlot(-1, "missing"), 0);
    EXPECT_FALSE(SCRslot(-3)->baseName[0]);
}

TEST(ScriptCache, ImagesLargerThanTheLoaderTakesAreRefusedUnread) {
    SCRreset();
    std::vector<uint8_t> image = compile(kStory);
    ASSERT_FALSE(image.empty());
    std::string dir = HARNtempDir();
    writeFile(dir + "/ScrBin/story.GKX", image);
    writeFile(dir + "/ScrBin/huge.GKX", image);
    // Sparse: a good image followed by more than 64 MiB of nothing.
    std::filesystem::resize_file(dir + "/ScrBin/huge.GKX", (64u << 20) + 1);
    PLTsetGameFolder(dir.c_str());
    WorkBytes = 0;
    EXPECT_EQ(SCRload(-1, "huge"), 0);
    EXPECT_STREQ(SCRlastError(), "file larger than a compiled script may be");
    EXPECT_LT(WorkBytes, 1u << 20);  // the look-ups, not the bytes
    std::filesystem::resize_file(dir + "/ScrBin/story.GKX", 64u << 20);
    EXPECT_NE(SCRload(-1, "story"), 0) << SCRlastError();
}

TEST(ScriptCache, BaseNamesCutAtTheFirstDot) {
    SCRreset();
    std::vector<uint8_t> image = compile("@1 = 1\n");
    int32_t slot = loadImage("a.b.gks", image);
    ASSERT_NE(slot, 0);
    EXPECT_STREQ(SCRslot(slot)->baseName, "a");
    EXPECT_STREQ(SCRslot(slot)->givenName, "a.b.gks");
    // "a.b" is compared with "a": not found, loaded again elsewhere.
    int32_t again = loadImage("a.b.gks", image);
    EXPECT_NE(again, slot);
    EXPECT_EQ(SCRfindSlot(-1, "a.gks"), again);
    // Fixed slots are asked for by number.
    EXPECT_EQ(loadImage("fixed", image, 5), 5);
    EXPECT_EQ(SCRfindSlot(5, "FIXED"), 5);
    EXPECT_EQ(SCRfindSlot(-1, "fixed"), 0);
    EXPECT_EQ(loadImage("x", image, 32), 0);
    // Over-long names are cut, never overrun.
    std::string longName(400, 'n');
    int32_t big = loadImage(longName, image);
    ASSERT_NE(big, 0);
    EXPECT_EQ(std::strlen(SCRslot(big)->givenName), 259u);
}

TEST(ScriptCache, MostRecentlyUsedEvictionSparesRunningSlots) {
    SCRreset();
    std::vector<uint8_t> image = compile("@1 = 1\n");
    for (int i = 1; i <= kCacheSlots; i++) ASSERT_EQ(loadImage("s" + std::to_string(i), image), -i);
    // Slot -1 is the least recently used; the running one and the step's are spared.
    VmRunningSlot = -1;
    VmStepSlot = -2;
    static std::function<bool(int32_t)> used;
    used = [](int32_t s) { return s == -3; };
    SCRinUseHook = [](int32_t s) { return used(s); };
    EXPECT_EQ(SCRpickVictim(-1, "new"), -4);
    EXPECT_EQ(loadImage("new", image), -4);
    EXPECT_EQ(SCRfindSlot(-1, "s4"), 0);
    EXPECT_EQ(SCRfindSlot(-1, "s1"), -1);
    EXPECT_EQ(ScriptMru[0], 4);
    // Touching s5 makes s6 the next victim.
    EXPECT_EQ(loadImage("s5", image), -5);
    EXPECT_EQ(loadImage("newer", image), -6);
    // Every slot in use: the load fails and nothing is freed.
    used = [](int32_t) { return true; };
    EXPECT_EQ(loadImage("none", image), 0);
    EXPECT_EQ(SCRfindSlot(-1, "s7"), -7);
    SCRinUseHook = nullptr;
    VmRunningSlot = VmStepSlot = 0;
}

TEST(ScriptCache, BadImagesAreRefusedWithAReason) {
    SCRreset();
    TokenAsm good;
    uint32_t name = good.str("L");
    good.integer(1).string("text").cmd(113, 1).cmd(3, 0);
    good.labelAt(name, 4 * 8);    // at the code size: a label after the last statement
    good.labelAt(kNone, kNone);   // "none" in both fields
    good.block(1, BK_IF2, kNone);
    good.op(OK_VARFLOAT, 1).op(OK_LOCALTEXT, 2).op(OK_FLOAT, 0).cmd(387, 0);  // kinds the compiler never makes
    std::vector<uint8_t> base = good.bytes();
    ASSERT_NE(loadImage("good", base), 0) << SCRlastError();
    ScriptSlot* s = SCRslot(SCRfindSlot(-1, "good"));
    EXPECT_EQ(s->labels[1].code, kNone);
    EXPECT_EQ(SCRlabelOffset(SCRfindSlot(-1, "good"), "L"), 32);

    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = base;
        WRu32(b.data() + at, v);
        return b;
    };
    ImageHeader h;
    std::memcpy(&h, base.data(), sizeof h);
    const uint32_t tok0 = h.codeOffset;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"short", std::vector<uint8_t>(base.begin(), base.begin() + 20), "shorter"},
        {"magic", patched(0, 0x31585347 ^ 0x20), "magic"},
        {"version", patched(4, 0x042B0185), "version"},
        {"pool past the end", patched(12, 0x7FFFFFFF), "string pool"},
        {"code past the end", patched(36, h.codeSize + 8), "code"},
        {"section wraps", patched(32, 0xFFFFFFF8), "code"},
        {"label name outside the pool", patched(h.labelOffset + 4, h.poolSize), "label name"},
        {"label between tokens", patched(h.labelOffset + 12, 4), "label"},
        {"label past the code", patched(h.labelOffset + 12, h.codeSize + 8), "label"},
        {"block past the code", patched(h.blockOffset + 4, h.codeSize + 8), "block"},
        {"command kind 388", patched(tok0 + 2 * 8 + 0, 0x01840008), "unknown kind"},
        {"operand kind 0x8003", patched(tok0, 0x80030000), "unknown kind"},
        {"string outside the pool", patched(tok0 + 8 + 4, h.poolSize + 100), "string"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(SCRcheckImage(c.bytes.data(), c.bytes.size(), &reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(loadImage(c.what, c.bytes), 0) << c.what;
        EXPECT_EQ(SCRfindSlot(-1, c.what), 0) << c.what;  // no slot left named
    }
    // A pool whose last string has no NUL: offsets into it are refused.
    TokenAsm open;
    open.pool = {'a', 'b', 0, 'c', 'd'};
    open.op(OK_STRING, 3, TF_POOL);
    std::vector<uint8_t> b = open.bytes();
    WRu32(b.data() + 12, 5);  // the pool size without the writer's padding
    std::string reason;
    EXPECT_FALSE(SCRcheckImage(b.data(), b.size(), &reason));
}

TEST(ScriptCache, HandMadeTokensRun) {
    SCRreset();
    // Odd argument counts: "+" with two right operands reads three and adds the first two.
    TokenAsm a;
    a.op(OK_VAR, 1).integer(40).integer(2).integer(9).cmd(19, 2).cmd(34, 1).cmd(3, 0);
    int32_t slot = loadImage("odd", a.bytes());
    ASSERT_NE(slot, 0);
    runStraight(slot);
    EXPECT_EQ(VARget(1), 42);
}
