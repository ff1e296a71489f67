// Slot saves and loading, the memory-save ring and choices, through the commands.
#include "save/slotsave.h"
#include "save/choice.h"
#include "save/global.h"
#include "save/history.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "save/ring.h"
#include "save/savename.h"
#include "save/skip.h"
#include "save/stateimage.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "imagewriter.h"
#include "pagescript.h"
#include "scripts.h"
#include "picwriter.h"
#include "scenepics.h"
#include "soundscene.h"
#include "base/appstate.h"
#include "app/window.h"
#include "platform/headless/headless.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/sndcmd.h"
#include "app/entry.h"
#include "effects/chip.h"
#include "files/mask.h"
#include "files/path.h"
#include "platform/hostfs.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "graphics/view.h"
#include "platform/platform.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "text/render.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {
// Pages 1 to 5 of "main.gks" (key 1), page 3 continuing page 2; statement p at byte 32p.
struct SlotTest : ::testing::Test {
    std::string dir;
    int32_t slot = 0;
    void SetUp() override {
        APPresetAll();
        dir = FIXgameFolder();
        FIXgameKeyWords();
        slot = SAVTloadPages(6);
        ASSERT_NE(slot, 0);
        PageTable.attributes[3] = PA_CONTINUATION;
        CELLallocContext(kMainContext)->scriptSlot = slot;
        VMsetContextName(kMainContext, "main.gks");
    }
    void start(int32_t p) { SAVTstartPage(p); }
    // The engine path of a save file, with slashes.
    static std::string relative(int32_t n) {
        char path[kSavePathMax];
        SAVmakeName(path, nullptr, n, 1);
        std::string s = path;
        for (char& ch : s) if (ch == '\\') ch = '/';
        return s;
    }
    std::string file(int32_t n) const { return dir + "/" + relative(n); }
    int32_t month(int32_t n) {
        GlobalVars[300 + 1] = -1;
        CALLcmd("IFileChk", {n, 300});
        return GlobalVars[301];
    }
    // A slot file of this image, checksum and magic right, scrambled as the engine does.
    void writeSlot(int32_t n, const std::vector<uint8_t>& image) {
        std::vector<uint8_t> b(kSlotFileSize, 0);
        std::memcpy(&b[24], image.data(), image.size());
        uint32_t sum = 0;
        for (size_t o = 0; o < image.size(); o += 4) sum += SUPget32(image, o);
        SUPput32(b, 0, sum);
        SUPput32(b, 4, 2030 | 7u << 16);
        std::memcpy(&b[16], "ZAM1S100", 8);
        uint32_t size = kSlotFileSize - 8;
        ASSERT_TRUE(MASKapply(b.data(), &size, 0));
        FIXwrite(dir, relative(n), b);
    }
};
}  // namespace

TEST_F(SlotTest, ASlotSaveComesBackWhole) {
    GlobalVars[100] = 1234;
    CellRec* c = CELLallocContext(20);
    c->srcSurface = 5;
    c->posX = 77;
    std::strcpy(c->scriptName, "main");
    c->scriptSlot = slot;
    c->nextToken = VMposOfOffset(24);
    c->extHandle = EXTprmAlloc(20);
    EXTprmGet(c->extHandle)->slot[3] = 99;
    SnapshotCellList[0] = 21;
    std::strcpy(CallStacks[kMainCallStack][0].name, "title.gks");
    CallDepths[kMainCallStack] = 1;
    EventQueue.index[1][0] = 8;
    EventQueue.count[1] = 1;
    MsgWinTable[2].font = 6;
    start(1);
    start(2);
    start(3);
    CALLcmd("ISave", {3});
    // The game goes on and changes everything.
    GlobalVars[100] = 0;
    CELLfreeContext(20);
    EXTprmReset();
    EventQueue.count[1] = 0;
    MsgWinTable[2].font = 0;
    start(5);
    CallDepths[kMainCallStack] = 0;
    CALLcmd("ILoad", {3});
    EXPECT_EQ(VmRequests, 0x01000003u);
    EXPECT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(VmRequests & 0x01000000u, 0u);
    EXPECT_EQ(GlobalVars[100], 1234);
    const CellRec* r = CELLget(20);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->posX, 77);
    EXPECT_EQ(r->nextToken, VMposOfOffset(24));
    ASSERT_NE(EXTprmGet(r->extHandle), nullptr);
    EXPECT_EQ(EXTprmGet(r->extHandle)->slot[3], 99);
    EXPECT_EQ(EXTprmGet(r->extHandle)->owner, 20u);
    EXPECT_EQ(EventQueue.index[1][0], 8);
    EXPECT_EQ(EventQueue.count[1], 1);
    EXPECT_EQ(MsgWinTable[2].font, 6);
    // The page frame was popped; the continuation page 3 resumes at page 2.
    EXPECT_EQ(CallDepths[kMainCallStack], 1);
    EXPECT_STREQ(CallStacks[kMainCallStack][0].name, "title.gks");
    EXPECT_EQ(CurrentPageId, 2);
    EXPECT_EQ(CELLget(kMainContext)->nextToken, VMposOfOffset(64));
    EXPECT_EQ(PageHistory.count, 2);  // pages 1 and 2; page 3 appends itself again
    EXPECT_EQ(RingTop, 0);
}

namespace {
// With a window and the sound layer, and the fixture game's sounds and a picture.
struct SoundSlotTest : SlotTest {
    void SetUp() override {
        SlotTest::SetUp();
        ASSERT_TRUE(PLTinit(HLbackend()));
        WINcreate(1, 0);
        ASSERT_EQ(DSLcreate(AppState.mainWindow, 0x800), 1);
        ASSERT_EQ(OGGinit(), 1);
        SNDSCENEwriteFixture(dir);
        PICputFile(dir, "Graph", "bg.bmp", BMPimage(3, 2, 24, std::vector<uint32_t>(6, 0x00FF00)));
        PICputFile(dir, "Graph", "other.bmp", BMPimage(1, 1, 24, {0x0000FF}));
    }
    void TearDown() override {
        OGGshutdown();
        DSLrelease();
    }
};
}  // namespace

TEST_F(SoundSlotTest, PicturesMusicAndTheLoopingEffectComeBack) {
    CALLcmd("IFileSet", {3, "Graph\\bg.bmp"});
    CALLcmd("IFileSet", {4, "Sound\\bgmloop.ogg"});
    CALLcmd("ISurfSet", {5});
    CALLcmd("LoadPic", {5, "bg"});
    ASSERT_EQ(PicHistory.fileIds[0][0], 4u);
    CALLcmd("IMPlay", {2, "bgmloop", 4400, 22000, 80, 70});
    ASSERT_EQ(CurrentMusic.fileId, 5u);
    // The looping effect scripts keep in register 40 and variables 45 to 49.
    CALLsetRegister(40, "SEbeep");
    const int32_t effect[5] = {12, 0, -1, 100, 100};
    for (int32_t k = 0; k < 5; k++) GlobalVars[45 + k] = effect[k];
    start(1);
    CALLcmd("ISave", {3});
    // The game goes on: another picture, no music, no effect.
    CALLcmd("LoadPic", {5, "other"});
    SNDstopBgm();
    CALLsetRegister(40, "");
    SNDstopChannel(12);
    VmRequests = 0x01000003u;
    ASSERT_EQ(SAVperformLoad(), 1);
    // The picture by its key, loaded afresh.
    const DXGLSurface* s = DXGLsurf(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(*DXGLpixel(s, 2, 1) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(PicHistory.fileIds[0][0], 4u);
    // The music plays again with its parameters, and is recorded.
    EXPECT_EQ(CurrentMusic.fileId, 5u);
    EXPECT_EQ(CurrentMusic.params.loopStart, 4400);
    EXPECT_EQ(CurrentMusic.params.volumeR, 70);
    EXPECT_STREQ(BgmName, "Sound\\bgmloop.ogg");
    EXPECT_EQ(SNDchannelPlays(SNDbgmChannel()), 1);
    // The effect of register 40 plays on its channel.
    EXPECT_EQ(CALLregister(40), "SEbeep");
    EXPECT_EQ(SNDchannelPlays(12), 1);
}

TEST_F(SlotTest, BadSlotFilesReadAsEmptyAndChangeNothing) {
    start(1);
    CALLcmd("ISave", {5});
    PLTsystemTime now{};
    PLTlocalTime(&now);
    EXPECT_EQ(month(5), now.wMonth);
    EXPECT_EQ(GlobalVars[300], now.wYear);
    EXPECT_EQ(month(0x105), now.wMonth);  // slots 0x05 and 0x105 name the same file
    EXPECT_EQ(month(6), 0);
    Bytes good = FIXread(file(5));
    ASSERT_EQ(good.size(), kSlotFileSize);
    Bytes flipped = good;
    flipped[24 + 164536 + 40] ^= 1;
    FIXwrite(dir, relative(5), flipped);
    EXPECT_EQ(month(5), 0);
    for (uint32_t size : {kSlotFileSize - 1, kSlotFileSize + 1, kSlotFileSize * 4}) {
        Bytes b = good;
        b.resize(size, 0);
        FIXwrite(dir, relative(5), b);
        EXPECT_EQ(month(5), 0) << size;
        VmRequests = 0x01000005u;
        EXPECT_EQ(SAVperformLoad(), 0) << size;
    }
    // A well-formed file with a hostile field is refused, and so is one whose page
    // script is empty or not there; the game is unchanged. The save screen reads such
    // a slot as empty: a load would refuse it.
    StateImageFields f;
    f.stacks[kMainCallStack] = {{"main.gks", 0}};
    f.vars = {{100, 5}};
    const Bytes valid = SUPstateImage(f);
    GlobalVars[100] = 77;
    const size_t pageFrame = 105580 + 50 * 32 * 36;
    for (int32_t hostile = 0; hostile < 5; hostile++) {
        SCOPED_TRACE(hostile);
        Bytes im = valid;
        if (hostile == 0) SUPput32(im, 9628, 5001);
        if (hostile == 1) SUPput32(im, 164332 + 4 * 7, 40);
        if (hostile == 2) std::memset(&im[pageFrame], 'a', 32);
        if (hostile == 3) std::memset(&im[pageFrame], 0, 32);
        if (hostile == 4) std::memcpy(&im[pageFrame], "gone.gks", 9);
        writeSlot(7, im);
        EXPECT_EQ(month(7), 0);
        GlobalVars[401] = -9;
        std::memset(ViewThumbnail, 0x55, kThumbBytes);
        CALLcmd("ILoadReg", {400, 7, 99, 3});
        EXPECT_EQ(GlobalVars[401], -9);
        EXPECT_EQ(ViewThumbnail[0], 0x55);
        VmRequests = 0x01000007u;
        EXPECT_EQ(SAVperformLoad(), 0);
        EXPECT_EQ(GlobalVars[100], 77);
        EXPECT_EQ(CurrentPageId, 1);
    }
    writeSlot(7, valid);
    EXPECT_EQ(month(7), 7);
    // ILoadReg reads variables and the thumbnail without loading.
    writeSlot(7, valid);
    std::memset(ViewThumbnail, 0x55, kThumbBytes);
    CALLcmd("ILoadReg", {400, 7, 99, 3});
    EXPECT_EQ(GlobalVars[401], 5);
    EXPECT_EQ(ViewThumbnail[0], 0);
    EXPECT_EQ(GlobalVars[100], 77);
    // And the image written field by field restores: its variables, its cell with the
    // task at its offset, its history, and the page resumes at its statement.
    f.cells = {{30, 4, 11, 12, "main.gks", 40}, {31, -1, 0, 0, "", -1}};
    f.history = {1, 2};
    f.currentPage = 2;
    writeSlot(8, SUPstateImage(f));
    VmRequests = 0x01000008u;
    ASSERT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(GlobalVars[100], 5);
    ASSERT_NE(CELLget(30), nullptr);
    EXPECT_EQ(CELLget(30)->posY, 12);
    EXPECT_EQ(CELLget(30)->nextToken, VMposOfOffset(40));
    EXPECT_EQ(CELLget(31), nullptr);  // not there at capture: not re-created
    EXPECT_EQ(PageHistory.count, 1);
    EXPECT_EQ(CELLget(kMainContext)->nextToken, VMposOfOffset(64));
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
}

// Variable numbers near the top of the range run past the variables, never wrap into
// them, and nothing is written (a signed overflow before).
TEST_F(SlotTest, VariableNumbersAtTheTopOfTheRangeWriteNothing) {
    start(1);
    CALLcmd("ISave", {9});
    ASSERT_NE(month(9), 0);
    const std::vector<int32_t> before(GlobalVars, GlobalVars + kGlobalVarCount);
    CALLcmd("IFileChk", {9, INT32_MAX - 2});
    CALLcmd("IFileChk", {10, INT32_MAX});  // no such slot
    CALLcmd("ILoadReg", {INT32_MAX - 1, 9, 0, 5});
    EXPECT_EQ(std::vector<int32_t>(GlobalVars, GlobalVars + kGlobalVarCount), before);
}

TEST_F(SlotTest, ACallAfterTheLoadEntersItsLabelFromTheRestoredPage) {
    TokenAsm a;
    a.cmd(kEnd, 0).cmd(kEnd, 0).label("Go").cmd(kEnd, 0);
    const int32_t after = loadImage("after.gks", a.bytes());
    ASSERT_NE(after, 0);
    start(1);
    start(2);
    CALLcmd("ISave", {3});
    GlobalVars[100] = 9;
    // A script that does not load refuses the whole load; the game is unchanged.
    CALLcmd("ILoadCall", {3, "absent", "Go"});
    EXPECT_EQ(SAVperformLoad(), 0);
    EXPECT_EQ(GlobalVars[100], 9);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
    // The scheduler serves the load at the start of a tick, after the main context ran.
    CALLcmd("ILoadCall", {3, "after", "Go"});
    VmNextToken = VMposOfOffset(8);
    EXPECT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(GlobalVars[100], 0);
    const CellRec* m = CELLget(kMainContext);
    EXPECT_EQ(m->scriptSlot, after);
    EXPECT_EQ(m->nextToken, VMposOfOffset(16));
    // It returns to the start of the restored page.
    ASSERT_EQ(CallDepths[kMainCallStack], 1);
    EXPECT_STREQ(CallStacks[kMainCallStack][0].name, "main.gks");
    EXPECT_EQ(CallStacks[kMainCallStack][0].offset, 64);
    // The texts are used once.
    VmRequests = 0x01000003u;
    EXPECT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(CELLget(kMainContext)->scriptSlot, slot);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
}

TEST_F(SlotTest, AParticleEmitterSurvivesASaveAndWarmsUp) {
    // Slot 1 freed, so the lowest-numbered emitter is slot 2's.
    ASSERT_EQ(CHIPallocSlot(0), 1);
    ASSERT_EQ(CHIPallocSlot(0), 2);
    CHIPfree(1);
    int32_t* e = ChipTable[2].w;
    e[kChipEmitKind] = 1;  // spawn one particle a cycle
    e[kChipPeriod] = 1;
    e[kChipEmitCount] = 1;
    e[kChipParticleKind] = 2;
    e[kChipCellFirst] = 600;
    e[kChipCellStep] = 1;
    e[kChipCellEnd] = 700;
    e[kChipWarmUp] = 5;
    e[49] = 768;
    start(1);
    EXPECT_EQ(StateImage.chip.w[kChipIndex], 2);
    EXPECT_EQ(StateImage.chip.w[49], 768);
    CALLcmd("ISave", {3});
    // The game goes on: particles come and the emitter goes.
    CHIPupdateMany(3);
    CALLcmd("ChipDel", {2});
    ASSERT_EQ(ChipLiveCount, 0);
    CHIPallocSlot(0);
    DXGLsetView(0.25f, 0.25f, 0.5f, 0.5f, 100.0f);
    DXGLsetFov(3.0f);
    VmRequests = 0x01000003u;
    ASSERT_EQ(SAVperformLoad(), 1);
    // The particles' view is reset: the whole page, far plane 5,000, a 90 degree field.
    EXPECT_EQ(ViewState.farZ, 5000.0f);
    EXPECT_EQ(ViewState.fovFactor, 1.0f);
    EXPECT_EQ(ViewState.fractions[2], 1.0f);
    // Back in the first free slot, with its words, after five cycles: five particles.
    ASSERT_TRUE(CHIPisEmitter(1));
    EXPECT_EQ(ChipTable[1].w[kChipIndex], 1);
    EXPECT_EQ(ChipTable[1].w[49], 768);
    EXPECT_EQ(ChipLiveCount, 6);
    for (int32_t i = 2; i <= 6; i++) {
        EXPECT_EQ(ChipTable[i].w[kChipRoot], 1) << i;
        EXPECT_EQ(ChipTable[i].w[kChipCell], 598 + i) << i;  // the range's cells in turn
    }

    // Warm-ups beyond one request's cycles run whole: a period no cycle reaches counts them.
    CHIPfree(0);
    ASSERT_EQ(CHIPallocSlot(0), 1);
    ChipTable[1].w[kChipPeriod] = 10001;
    ChipTable[1].w[kChipWarmUp] = 5000;
    start(2);
    CALLcmd("ISave", {4});
    VmRequests = 0x01000004u;
    ASSERT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(ChipTable[1].w[kChipTimer], 5000);

    // A block without an emitter brings none back, and the running ones go.
    CHIPfree(0);
    start(2);
    CALLcmd("ISave", {5});
    ASSERT_EQ(StateImage.chip.w[kChipRoot], 0);
    ASSERT_EQ(CHIPallocSlot(0), 1);
    CELLallocContext(0);
    VmRequests = 0x01000005u;
    ASSERT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(ChipLiveCount, 0);
    EXPECT_NE(CELLget(0), nullptr);
}

TEST_F(SlotTest, ARestoreKeepsTheShownPageInsideTheRestoredRectangle) {
    ASSERT_NE(DXGLcreateSurf(kSurfacePage, 16, 16, 0), 0);
    ASSERT_NE(DXGLcreateSurf(997, 16, 16, 0), 0);
    DXGLfillRect(kSurfacePage, nullptr, 0xFF112233);
    DXGLfillRect(997, nullptr, 0xFF000000);
    StateImageFields f;
    f.stacks[kMainCallStack] = {{"main.gks", 0}};
    Bytes im = SUPstateImage(f);
    const int32_t rect[4] = {2, 3, 6, 5};
    for (int32_t k = 0; k < 4; k++) SUPput32(im, 105556 + 4 * k, (uint32_t)rect[k]);
    writeSlot(7, im);
    // The first load copies nothing (no rectangle yet) and sets it.
    VmRequests = 0x01000007u;
    ASSERT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(*DXGLpixel(SurfaceTable[997], 2, 3), 0xFF000000u);
    EXPECT_EQ(StateRestoreRect.right, 6);
    // The next one copies the area of the page inside it.
    VmRequests = 0x01000007u;
    ASSERT_EQ(SAVperformLoad(), 1);
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 16; x++) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(*DXGLpixel(SurfaceTable[997], x, y), inside ? 0xFF112233u : 0xFF000000u) << x << "," << y;
        }
    // And the images taken afterwards carry it.
    start(1);
    EXPECT_EQ(StateImage.restoreRect.bottom, 5);
}

TEST_F(SlotTest, AWriterKilledMidSaveLeavesThePreviousSave) {
    start(1);
    CALLcmd("ISave", {9});
    ASSERT_NE(month(9), 0);
    const pid_t child = fork();
    if (child == 0) {
        for (int32_t i = 0;; i++) {
            GlobalVars[0] = i;
            CALLcmd("IChgSaveReg", {0, 1});
            CALLcmd("ISave", {9});
        }
    }
    usleep(30000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    PLTfsForget();
    EXPECT_NE(month(9), 0);
    EXPECT_EQ(FIXread(file(9)).size(), kSlotFileSize);
}

TEST_F(SlotTest, TheRingAddressesItsEntriesFromTheNewest) {
    for (int32_t p = 1; p <= 51; p++) {
        GlobalVars[0] = p;
        start(p % 2 ? 1 : 2);
        EXPECT_EQ(SAVpushMemorySave(), p <= 50 ? p - 1 : 49);
        EXPECT_EQ(SAVpushMemorySave(), -1);  // once a page
    }
    EXPECT_EQ(RingTop, 50);
    EXPECT_EQ(SAVringEntry(0)->vars[0], 2);
    EXPECT_EQ(SAVringEntry(49)->vars[0], 51);
    SaveStateImage im;
    ASSERT_TRUE(SAVreadSlot(0x800000, &im, nullptr));
    EXPECT_EQ(im.vars[0], 51);
    ASSERT_TRUE(SAVreadSlot(0x800001, &im, nullptr));
    EXPECT_EQ(im.vars[0], 50);
    EXPECT_FALSE(SAVreadSlot(0x800032, &im, nullptr));
    VmRequests = 0x01800002u;
    EXPECT_EQ(SAVperformLoad(), 1);
    EXPECT_EQ(GlobalVars[0], 49);
    EXPECT_EQ(RingNext, 48);
    EXPECT_EQ(RingSavedFlag, -1);
    start(2);  // the restored page starts again: not pushed again
    EXPECT_EQ(SAVpushMemorySave(), -1);
    start(4);
    EXPECT_EQ(SAVpushMemorySave(), 48);
    EXPECT_EQ(RingTop, 49);
    // IQSaveCtrl op 17 above the top changes nothing; a negative value empties the range.
    CALLcmd("IQSaveCtrl", {17, 60});
    EXPECT_EQ(RingTop, 49);
    CALLcmd("IQSaveCtrl", {17, -5});
    EXPECT_EQ(RingTop, 0);
    EXPECT_EQ(RingNext, 0);
    CALLcmd("IQSaveCtrl", {145, 0x1234});
    CALLcmd("IQSaveCtrl", {144, 500});
    EXPECT_EQ(GlobalVars[500], 0x1234);
}

TEST_F(SlotTest, ADamagedRingFileIsDeletedAndEmptiesTheRing) {
    start(1);
    SAVpushMemorySave();
    ASSERT_EQ(RingTop, 1);
    FIXwrite(dir, relative(0x10000), Bytes(1000, 7));
    char path[kSavePathMax];
    SAVmakeName(path, nullptr, 0x10000, 0);
    CALLcmd("IQSaveCtrl", {1});
    EXPECT_EQ(RingTop, 0);
    PLTfsForget();
    EXPECT_FALSE(FILEexists(path)) << path;
}

TEST_F(SlotTest, ChoicesAreRememberedAndColourTheirText) {
    SAVglobalWriteEnabled = 1;
    PageTable.keys[40] = 1;
    VmNextToken = VMposOfOffset(24);
    CALLcmd("IPageStart", {40, 0});
    SAVflushGlobal();
    CALLcmd("ISelSet", {2});
    const SelectionEntry* e = SAVselectionOf(40);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bits, 4u);
    EXPECT_EQ(SAVflushGlobal(), 1);
    CALLcmd("ISelSet", {2});
    EXPECT_EQ(SAVflushGlobal(), 0);  // nothing changed, nothing written
    EXPECT_EQ(PageHistory.choices[PageHistory.count - 1], 2);
    CALLcmd("ISelStart", {2, 0});
    EXPECT_EQ(TextPaletteActive, TextPalette[1]);
    CALLcmd("ISelEnd", {});
    EXPECT_EQ(TextPaletteActive, TextPalette[0]);
    CALLcmd("IGblSelSet", {40, 1, 0x20000});
    CALLcmd("ISelStart", {1, 0});
    EXPECT_EQ(TextPaletteActive, TextPalette[2]);
    CALLcmd("ISelSet", {0});
    EXPECT_EQ(e->bits, 5u);
    CALLcmd("IGblSelSet", {40, 99, 10});
    EXPECT_EQ(GlobalVars[10], 5);
    CALLcmd("IGblSelSet", {41, 99, 10});
    EXPECT_EQ(SAVselectionOf(41), nullptr);
    // ISelect ends skip when the stop-at-choices bit is set.
    VmModeFlags |= 0x20u | MF_SKIP | MF_SKIPREQ;
    CALLcmd("ISelect", {0, 0});
    EXPECT_EQ(VmModeFlags & (MF_SKIP | MF_SKIPREQ), 0u);
    // A replayed visit on which choice 0 was taken dims the others.
    HistoryCursor = PageHistory.count - 1;
    ReplayTargetIndex = 5;
    HARNsetReplaying(true);
    TextPaletteActive = TextPalette[3];
    CALLcmd("ISelStart", {0, 0});
    EXPECT_EQ(TextPaletteActive, TextPalette[3]);
    CALLcmd("ISelStart", {1, 0});
    EXPECT_EQ(TextPaletteActive, TextPalette[4]);
    CALLcmd("ISelEnd", {});
    EXPECT_EQ(TextPaletteActive, TextPalette[3]);
    HARNsetReplaying(false);
    CALLcmd("IGblSelDel", {40});
    EXPECT_EQ(SAVselectionOf(40), nullptr);
}

// A game that saves on its start script's first page, before any jump: start-up names
// the start script as a jump to it would, so the page's image names it and a second
// run loads that save. Variables from 3000 on lie outside the image: they tell the run
// that asked for the load from the run that made the save.
TEST(StartPageSave, ASaveOnTheStartScriptsFirstPageLoadsInTheNextRun) {
    const std::string source =
        ":Start\nIFileSet 0, \"_system.gks\"\nIPageInit\nIFileChk 3, 100\nIPageStart 1, 0\n"
        "If @3000 == 1, \"Loaded\"\nIf @101 != 0, \"Load\"\nISave 3\n@3003 = 1\n"
        ":Idle\nWait 1\nJump \"Idle\"\n"
        ":Load\n@3000 = 1\nILoad 3\nWait 3\n@3001 = 1\nJump \"Idle\"\n"
        ":Loaded\n@3002 = 1\nJump \"Idle\"\n";
    const std::string dir = writeGame({{"_system", source}});
    ASSERT_FALSE(dir.empty());
    FIXwrite(dir, "Script/_system.gks", Bytes(source.begin(), source.end()));  // the page table comes from it

    ASSERT_TRUE(startGame(dir));
    EXPECT_STREQ(VMcurrentScriptName(), "_system.gks");
    runTicks(3);
    EXPECT_EQ(GlobalVars[3003], 1);  // saved
    EXPECT_STREQ(StateImage.stacks[kMainCallStack][0].name, "_system.gks");

    ASSERT_TRUE(startGame(dir));
    runTicks(8);
    EXPECT_EQ(GlobalVars[3000], 1);  // found the save and asked for it
    EXPECT_EQ(GlobalVars[3001], 0);  // the load did not fail
    EXPECT_EQ(GlobalVars[3002], 1);  // back on the saved page with its state
    EXPECT_EQ(GlobalVars[101], 0);   // as it was when the page started in the first run
    APPresetAll();
}

// The fixture game that saves on its start script's first page, run twice from outside:
// the first run saves (dark grey), the second finds the save, loads it and is back on
// its page (light grey; mid grey would be a load that did not take).
TEST(StartPageSave, TheFixtureGameLoadsItsFirstPageSaveInItsSecondRun) {
    const std::string game = HARNtempDir() + "/firstsave";
    ASSERT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/firstsave", game));
    FIXwrite(game, "Script/_system.gks", FIXread(KESTREL_SOURCE_DIR "/tests/games/firstsave/_system.gks"));
    for (const uint32_t grey : {0x404040u, 0xC0C0C0u}) {
        const std::vector<uint32_t> px = HARNkestrelScreenshot(game, 30);
        ASSERT_EQ(px.size(), (size_t)800 * 600);
        EXPECT_EQ(px[300 * 800 + 400] & 0xFFFFFFu, grey);
    }
}
