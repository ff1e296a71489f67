// The page state image: its byte layout, the capture at a page start and the checks
// a restore makes before it tears anything down.
#include "save/stateimage.h"
#include "save/history.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "cmdcall.h"
#include "imagewriter.h"
#include "pagescript.h"
#include "savewriter.h"
#include "fixtures.h"
#include "scripts.h"
#include "app/entry.h"
#include "graphics/cell.h"
#include "graphics/picture.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vars.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {
SaveStateImage fromBytes(const std::vector<uint8_t>& b) {
    SaveStateImage im;
    EXPECT_EQ(b.size(), sizeof im);
    std::memcpy(&im, b.data(), sizeof im);
    return im;
}
std::vector<uint8_t> toBytes(const SaveStateImage& im) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&im);
    return std::vector<uint8_t>(p, p + sizeof im);
}

StateImageFields validFields() {
    StateImageFields f;
    f.vars = {{0, 7}, {100, -5}, {1999, 42}};
    f.cells = {{12, 3, 40, 50, "anim.gks", 16}, {900, -1, 0, 0, "", -1}};
    f.stacks[kMainCallStack] = {{"main.gks", 64}};
    f.stacks[3] = {{"sub.gks", 8}, {"sub2.gks", 24}};
    f.history = {1, 2, 0x30000003};
    f.currentPage = 3;
    f.pageStartOffset = 96;
    f.cursor = "arrow.cur";
    f.events = {{5, 2}, {9, 0}};
    return f;
}
}  // namespace

TEST(StateImage, AnImageWrittenFieldByFieldLandsInItsBlocks) {
    const SaveStateImage im = fromBytes(SUPstateImage(validFields()));
    std::string why;
    EXPECT_TRUE(SAVcheckImage(im, &why)) << why;
    EXPECT_EQ(im.vars[100], -5);
    EXPECT_EQ(im.vars[1999], 42);
    EXPECT_EQ(im.cellList[0], 13u);
    EXPECT_EQ(im.cells[0].cell.srcSurface, 3);
    EXPECT_EQ(im.cells[0].cell.posY, 50);
    EXPECT_STREQ(im.cells[0].cell.scriptName, "anim.gks");
    EXPECT_EQ((int32_t)im.cells[0].cell.nextToken, 16);
    EXPECT_EQ(im.depths[3], 2);
    EXPECT_STREQ(im.stacks[3][1].name, "sub2.gks");
    EXPECT_EQ(im.stacks[kMainCallStack][0].offset, 64);
    EXPECT_EQ(im.historyCount, 3);
    EXPECT_EQ(im.historyEntries[2], 0x30000003u);
    EXPECT_EQ(im.currentPageId, 3);
    EXPECT_EQ(im.pageStartOffset, 96u);
    EXPECT_STREQ(reinterpret_cast<const char*>(im.cursor), "arrow.cur");
    EXPECT_EQ(im.events.index[0][1], 9);
    EXPECT_EQ(im.events.remain[0][0], 2);
    EXPECT_EQ(im.events.count[0], 2);
}

TEST(StateImage, HostileFieldsAreRefused) {
    const std::vector<uint8_t> good = SUPstateImage(validFields());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"cell 5,000", [](auto& b) { SUPput32(b, 9628, 5001); }},
        {"call depth 40", [](auto& b) { SUPput32(b, 164332 + 4 * 3, 40); }},
        {"negative call depth", [](auto& b) { SUPput32(b, 164332 + 4 * 3, (uint32_t)-1); }},
        {"frame name without NUL", [](auto& b) { std::memset(&b[105580 + 3 * 32 * 36], 'a', 32); }},
        {"frame name with a folder", [](auto& b) { std::memcpy(&b[105580 + 3 * 32 * 36], "..\\x.gks", 9); }},
        {"no page script", [](auto& b) { SUPput32(b, 164332 + 4 * 50, 0); }},
        {"cell script name without NUL", [](auto& b) { std::memset(&b[9948 + 156], 'a', 32); }},
        {"cell code offset off a token", [](auto& b) { SUPput32(b, 9948 + 192, 13); }},
        {"cell extension mode", [](auto& b) { SUPput32(b, 9948 + 100, 49); }},
        {"cell clip index", [](auto& b) { SUPput32(b, 9948 + 108, 16); }},
        {"cell source surface", [](auto& b) { SUPput32(b, 9948 + 12, 1008); }},
        {"picture count", [](auto& b) { SUPput32(b, 348 + 4 * 7, 5); }},
        {"picture slot surface", [](auto& b) { SUPput32(b, 28 + 4 * 7, 5000); }},
        {"history count", [](auto& b) { SUPput32(b, 86596, 10001); }},
        {"current page", [](auto& b) { SUPput32(b, 86608, 20000); }},
        {"hide count", [](auto& b) { SUPput32(b, 104916, 33); }},
        {"cursor name without NUL", [](auto& b) { std::memset(&b[105516], 'c', 32); }},
        {"cursor name with a drive", [](auto& b) { std::memcpy(&b[105516], "C:x.cur", 8); }},
        {"event count", [](auto& b) { SUPput32(b, 172856 + 8, 17); }},
        {"map element count", [](auto& b) { SUPput32(b, 177292, 65); }},
        {"emitter warm-up count", [](auto& b) { SUPput32(b, 36188 + 4, 1), SUPput32(b, 36188 + 24, 10001); }},
        {"window font", [](auto& b) { SUPput32(b, 86612 + 5 * 564 + 124, 39); }},
        {"window ruby font", [](auto& b) { SUPput32(b, 86612 + 564 + 180, (uint32_t)-1); }},
        {"negative warm-up count", [](auto& b) { SUPput32(b, 36188 + 4, 9), SUPput32(b, 36188 + 24, (uint32_t)-1); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.spoil(b);
        std::string why;
        EXPECT_FALSE(SAVcheckImage(fromBytes(b), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // A cell that was not there at capture (source -1) is not checked: it is not re-created;
    // nor is the warm-up of a block that holds no emitter, nor a default font index
    // (negative ones count from the text size).
    std::vector<uint8_t> b = good;
    SUPput32(b, 9948 + 328 + 100, 200);
    SUPput32(b, 36188 + 24, 0x7FFFFFFF);
    SUPput32(b, 86612 + 4, (uint32_t)-4);
    SUPput32(b, 86612 + 31 * 564 + 124, 38);
    std::string why;
    EXPECT_TRUE(SAVcheckImage(fromBytes(b), &why)) << why;
}

namespace {
struct CaptureTest : ::testing::Test {
    int32_t slot = 0;
    void SetUp() override {
        APPresetAll();
        slot = SAVTloadPages(4);
        ASSERT_NE(slot, 0);
        CELLallocContext(kMainContext)->scriptSlot = slot;
        VMsetContextName(kMainContext, "main.gks");
    }
    void start(int32_t p) { SAVTstartPage(p); }
};
}  // namespace

TEST_F(CaptureTest, APageStartTakesTheWholeImage) {
    GlobalVars[100] = 1234;
    std::strcpy(CallStacks[kMainCallStack][0].name, "title.gks");
    CallDepths[kMainCallStack] = 1;
    // A registered cell with a task at token 3 of the loaded script and a parameter record.
    CellRec* c = CELLallocContext(20);
    ASSERT_NE(c, nullptr);
    c->srcSurface = 5;
    std::strcpy(c->scriptName, "main");
    c->scriptSlot = slot;
    c->nextToken = VMposOfOffset(24);
    c->pendingText = 77;
    c->extHandle = EXTprmAlloc(20);
    EXTprmGet(c->extHandle)->slot[3] = 99;
    SnapshotCellList[0] = 21;
    SnapshotCellList[1] = 31;  // listed, never created
    start(2);
    const std::vector<uint8_t> b = toBytes(StateImage);
    EXPECT_EQ(SUPget32(b, 164536 + 400), 1234u);
    EXPECT_EQ(SUPget32(b, 86608), 2u);
    EXPECT_EQ(SUPget32(b, 86600), 64u);
    EXPECT_EQ(SUPget32(b, 86596), 1u);
    // The page's script is the newest frame of stack 50; the live stack is unchanged.
    EXPECT_EQ(SUPget32(b, 164332 + 200), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[105580 + 50 * 32 * 36 + 36]), "main.gks");
    EXPECT_EQ(SUPget32(b, 105580 + 50 * 32 * 36 + 36 + 32), 64u);
    EXPECT_EQ(CallDepths[kMainCallStack], 1);
    // The cell: its task as a byte offset, no pending text, its record after it.
    EXPECT_EQ(SUPget32(b, 9948 + 192), 24u);
    EXPECT_EQ(SUPget32(b, 9948 + 200), 0u);
    EXPECT_EQ(SUPget32(b, 9948 + 248 + 4 + 12), 99u);
    // The missing cell: zeros with source -1.
    EXPECT_EQ(SUPget32(b, 9948 + 328 + 12), 0xFFFFFFFFu);
    EXPECT_EQ(SUPget32(b, 9948 + 328 + 24), 0u);
    std::string why;
    EXPECT_TRUE(SAVcheckImage(StateImage, &why)) << why;
    EXPECT_EQ(std::memcmp(StateImage.thumbnail, StateImage.thumbnail2, kThumbBytes), 0);
}

TEST_F(CaptureTest, PageAttributesLimitTheCapture) {
    start(1);
    GlobalVars[100] = 5;
    PageModeWord = 1;  // no snapshot: the history only
    start(2);
    EXPECT_EQ(StateImage.vars[100], 0);
    EXPECT_EQ(StateImage.currentPageId, 1);
    EXPECT_EQ(StateImage.historyCount, 2);
    PageModeWord = 0x10000;  // nothing at all
    start(3);
    EXPECT_EQ(StateImage.historyCount, 2);
}

TEST_F(CaptureTest, PicturesWithoutAKeyTakeTheirRegisteredName) {
    CALLcmd("IFileSet", {1, "bg.png"});  // not a picture the repair takes
    CALLcmd("IFileSet", {2, "BG.Bmp"});
    CALLcmd("IFileSet", {3, "face.FBX"});
    struct Case {
        uint32_t key, w0, w1;
        const char* name;
        uint32_t after;
    } cases[] = {
        {0, 3, 2, "bg.bmp", 3},        // no key: the first registered BMP or FBX of that name
        {5, 3, 0, "bg", 3},            // no size
        {0, 0, 4, "FACE.png", 4},      // compared without extensions
        {5, 3, 2, "bg", 5},            // a key and a size: kept
        {0, 3, 2, "", 0},              // no name
        {0, 3, 2, "zz.bmp", 0},        // no such picture
        {0xFFFFFFFFu, 0, 0, "bg", 0xFFFFFFFFu},  // a colour filter keeps its mark
        {0, 3, 2, "bg", 0},            // beyond the slot's count
    };
    const int32_t n = (int32_t)(sizeof cases / sizeof cases[0]);
    for (int32_t i = 0; i < n; i++) {
        const int32_t s = i / 4, j = i % 4, surface = 10 + s;
        PicHistory.slots[s] = (uint32_t)surface + 1;
        PicHistory.counts[s] = i == n - 1 ? j : j + 1;
        PicHistory.fileIds[s][j] = cases[i].key;
        PicHistory.entries[s][j] = PicHistoryEntry{cases[i].w0, cases[i].w1, 0, 0xFFFFFF, 0, 0};
        PICnameSet(surface, j, cases[i].name);
    }
    start(1);
    for (int32_t i = 0; i < n; i++) {
        EXPECT_EQ(StateImage.pictures.fileIds[i / 4][i % 4], cases[i].after) << i;
        EXPECT_EQ(PicHistory.fileIds[i / 4][i % 4], cases[i].after) << i;  // the live table too
    }
}

// KESTREL_WRITE_SEEDS=<fuzz/corpus> writes the image validator's seeds.
TEST(StateImageSeeds, WriteFuzzSeedsWhenAsked) {
    const char* d = std::getenv("KESTREL_WRITE_SEEDS");
    if (!d || !*d) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    std::vector<uint8_t> b = SUPstateImage(validFields());
    while (!b.empty() && b.back() == 0) b.pop_back();  // the target pads with zeros
    FIXwrite(std::string(d) + "/stateimage", "valid.bin", b);
    // With an emitter that warms up, and windows drawing in fonts 7 and 4.
    SUPput32(b, 36188 + 4, 1);
    SUPput32(b, 36188 + 24, 30);
    SUPput32(b, 86612 + 124, 7);
    SUPput32(b, 86612 + 180, 4);
    FIXwrite(std::string(d) + "/stateimage", "emitter.bin", b);
}

TEST_F(CaptureTest, IMStopClearsTheMusicRecordOnly) {
    CurrentMusic.fileId = 3;
    CurrentMusic.format = 4;
    CurrentMusic.params.volumeL = 80;
    CALLcmd("IMStop", {0});
    start(1);
    EXPECT_EQ(StateImage.music.fileId, 0u);
    EXPECT_EQ(StateImage.music.format, 0);
    EXPECT_EQ(StateImage.music.params.volumeL, 0);
}

// A restore pins the scripts it checked so that no load in between evicts them.
TEST(ScriptPins, APinnedScriptOutlivesEvictionUntilUnpinned) {
    APPresetAll();
    TokenAsm a;
    a.cmd(kEnd, 0);
    const int32_t kept = loadImage("kept.gks", a.bytes());
    ASSERT_LT(kept, 0);
    SCRpin(kept);
    for (int32_t i = 0; i < 70; i++) ASSERT_NE(loadImage("s" + std::to_string(i) + ".gks", a.bytes()), 0);
    EXPECT_EQ(SCRfindSlot(-1, "kept.gks"), kept);
    SCRunpinAll();
    for (int32_t i = 0; i < 70; i++) ASSERT_NE(loadImage("t" + std::to_string(i) + ".gks", a.bytes()), 0);
    EXPECT_EQ(SCRfindSlot(-1, "kept.gks"), 0);
}
