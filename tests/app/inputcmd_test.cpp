// The input and cursor commands: cursor search and loading, the cursor rule, the saved
// cursor block and the key commands.
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "app/entry.h"
#include "app/inputcmd.h"
#include "files/fpk.h"
#include "platform/headless/headless.h"
#include "platform/hostfs.h"
#include "save/global.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "script/vars.h"
#include "text/menuctrl.h"
#include "text/msgcmd.h"
#include "cmdcall.h"
#include "cursorfix.h"
#include "harness.h"
#include "scripts.h"
#include "vm/flow.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>

namespace {

uint32_t white(int, int) { return 0xFFFFFFFF; }
bool clear(int, int) { return false; }

// Gives each test an empty temporary game folder, a headless display and a set-up script
// environment. The tests then load cursors or call script commands through CALLcmd, and read the
// result from CursorModel, the input state or the headless pointer.
struct Cursor : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = HARNtempDir();
        PLTsetGameFolder(dir.c_str());
        PLTfsForget();
        ASSERT_TRUE(HARNopenDisplay());
        SYSinitEnv();
    }
    // A failed ASSERT in here returns from this helper only, so the calling test goes on.
    // PLTfsForget comes after the write, as it does wherever the game folder changes behind the
    // platform layer.
    void file(const std::string& rel, const Bytes& data = cursorBytes()) {
        std::filesystem::path p = std::filesystem::path(dir) / rel;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(FIXwriteFile(p.string(), data));
        PLTfsForget();
    }
    static Bytes cursorBytes() { return FIXdirectory({FIXdib(16, 16, 32, white, clear)}); }
};

TEST_F(Cursor, SearchOrderFollowsTheAnimatedCursorFlag) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool animated;
        const char* expect;  // cursorName afterwards
        bool loaded;
    } cases[] = {
        {"animated: .ANI first", {"Cursor/arrow.OVL", "Cursor/arrow.ANI"}, true, "Cursor\\arrow.ANI", true},
        {"animated: the current folder before Cursor", {"Cursor/arrow.ANI", "arrow.ANI"}, true, "arrow.ANI", true},
        {"animated: then .CUR", {"Cursor/arrow.OVL", "arrow.CUR"}, true, "arrow.CUR", true},
        {"animated: then .OVL", {"Cursor/arrow.OVL"}, true, "Cursor\\arrow.OVL", true},
        {"plain: only .OVL", {"arrow.ANI", "arrow.CUR", "Cursor/arrow.OVL"}, false, "Cursor\\arrow.OVL", true},
        {"missing: the last path tried", {}, true, "Cursor\\arrow.OVL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left from the row before could be found first and change the result.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const std::string& f : c.files) file(f);
        // The last row has no files, so file() does not run for it and this call alone follows the
        // emptying of the folder.
        PLTfsForget();
        if (c.animated) SAVsetGlobalFlag(11);
        else SAVclearGlobalFlag(11);
        // Called between rows because a cursor already loaded under a name is kept: the last three
        // rows all end on Cursor\arrow.OVL.
        INPloadCursor(nullptr);
        INPloadCursor("arrow.cur");  // the given extension is replaced
        EXPECT_STREQ(CursorModel.cursorName, c.expect);
        EXPECT_EQ(CursorModel.winCursor > 0, c.loaded);
    }
}

TEST_F(Cursor, SameCursorIsNotReloadedAndArrowFallsBackToTheSystemArrow) {
    file("Cursor/hand.OVL");
    INPloadCursor("hand");
    const int32_t handle = CursorModel.winCursor;
    ASSERT_GT(handle, 0);
    // Neither letter case nor the extension makes this another cursor; an unchanged handle shows
    // that nothing was loaded again.
    INPloadCursor("HAND.ovl");
    EXPECT_EQ(CursorModel.winCursor, handle);
    INPloadCursor("_arrow_");
    EXPECT_EQ(CursorModel.winCursor, PLTCURSOR_ARROW);
    EXPECT_STREQ(CursorModel.cursorName, "_arrow_");
    INPloadCursor("");
    EXPECT_EQ(CursorModel.winCursor, 0);
    EXPECT_STREQ(CursorModel.cursorName, "");
}

TEST_F(Cursor, NamesFromDataStayInsideTheGameFolder) {
    // A regular cursor file just outside the game folder, and other things that are no
    // cursor file under it.
    const std::string outside = std::filesystem::path(dir).parent_path().string() + "/outside.OVL";
    // The contents are a valid cursor, so only the path can be the reason for refusing it.
    ASSERT_TRUE(FIXwriteFile(outside, cursorBytes()));
    std::filesystem::create_directories(std::filesystem::path(dir) / "Cursor" / "folder.OVL");
    file("Cursor/huge.OVL", Bytes((size_t)kCursorFileMax + 1, 0));
    file("Cursor/junk.OVL", Bytes{1, 2, 3, 4});
    // Four ways out of the folder (a parent step, an absolute path, a drive letter, a climb
    // through Cursor), then a directory with a cursor's name, a file one byte over the limit and
    // four bytes that are no cursor.
    for (const std::string& name : {std::string("..\\outside"), outside, std::string("C:\\outside"),
                                    std::string("Cursor\\..\\..\\outside"), std::string("folder"),
                                    std::string("huge"), std::string("junk")}) {
        INPloadCursor(name.c_str());
        EXPECT_EQ(CursorModel.winCursor, 0) << name;
    }
    std::filesystem::remove(outside);
    // The saved state's block: a 32-byte name without a terminator is read as 32 bytes.
    file("Cursor/" + std::string(32, 'a') + ".OVL");
    // Bytes 0 to 31 hold the name, and mouseShown starts at byte 32. The fill with 'a' leaves the
    // name no terminator, so the bytes after it have to be set again.
    uint8_t block[kCursorBlockSize];
    std::memset(block, 'a', sizeof block);
    block[32] = 1;  // mouseShown = 1, cursorForced = 0
    std::memset(block + 33, 0, 7);
    INPrestoreCursorBlock(block);
    EXPECT_EQ(CursorModel.mouseShown, 1);
    EXPECT_EQ(CursorModel.cursorForced, 0);
    EXPECT_STREQ(CursorModel.cursorName, ("Cursor\\" + std::string(32, 'a') + ".OVL").c_str());
    EXPECT_GT(CursorModel.winCursor, 0);
    uint8_t saved[kCursorBlockSize];
    INPsaveCursorBlock(saved);
    // The full path has 7 + 32 + 4 = 43 characters, more than the name's 32 bytes; byte 32 still
    // reading 1 shows that the path did not run into mouseShown.
    EXPECT_EQ(std::memcmp(saved, "Cursor\\aaaa", 11), 0);
    EXPECT_EQ(saved[32], 1);
}

TEST_F(Cursor, MouseCommandAndTheShowRule) {
    file("Cursor/hand.OVL");
    EXPECT_EQ(CALLcmd("Mouse", {1, "hand"}), 0u);
    const int32_t handle = CursorModel.winCursor;
    ASSERT_GT(handle, 0);
    EXPECT_EQ(PLTcursorCurrent(), handle);
    HiddenState = 1;  // the message windows hide the cursor
    INPupdateCursor(0);
    EXPECT_EQ(PLTcursorCurrent(), PLTCURSOR_NONE);
    // HiddenState is still 1 here, so the cursor coming back shows that forcing outranks it; -255
    // ends the forcing and the hiding holds again.
    CALLcmd("Mouse", {255});  // forced
    EXPECT_EQ(PLTcursorCurrent(), handle);
    CALLcmd("Mouse", {-255});
    EXPECT_EQ(PLTcursorCurrent(), PLTCURSOR_NONE);
    HiddenState = 0;
    CursorHide = 0x01;  // the cursor-hide word's low byte
    INPupdateCursor(0);
    EXPECT_EQ(PLTcursorCurrent(), PLTCURSOR_NONE);
    CursorHide = 0;
    CALLcmd("Mouse", {0});
    EXPECT_EQ(PLTcursorCurrent(), PLTCURSOR_NONE);
    EXPECT_EQ(INPupdateCursor(1), 0);
    CALLcmd("MouseReset", {});
    EXPECT_EQ(CursorModel.winCursor, 0);
    EXPECT_STREQ(CursorModel.cursorName, "");
    // Guarded: a replay changes nothing.
    HARNsetReplaying(true);
    // The cursor is unloaded and mouseShown is 0 at this point, so a command that did run would
    // change both.
    CALLcmd("Mouse", {1, "hand"});
    EXPECT_EQ(CursorModel.winCursor, 0);
    EXPECT_EQ(CursorModel.mouseShown, 0);
    HARNsetReplaying(false);
}

TEST_F(Cursor, PointerCommands) {
    CALLcmd("MPos", {123, 45});
    EXPECT_EQ(HLpointer().warpX, 123);
    EXPECT_EQ(HLpointer().warpY, 45);
    CALLcmd("MClip", {100, 100, 200, 100});  // windowed: nothing
    EXPECT_EQ(InputDevices.clipOn, 0);
    AppState.fullscreen = 1;
    // The same values as before, so the clip depends on fullscreen alone.
    CALLcmd("MClip", {100, 100, 200, 100});
    EXPECT_EQ(InputDevices.clipOn, 1);
    EXPECT_EQ(HLpointer().warpX, 200);
    EXPECT_EQ(HLpointer().warpY, 108);
}

TEST_F(Cursor, KeyCommands) {
    // Each field has a bit of its own, so reading the wrong field or group gives a wrong number.
    // Kinds from 128 read the unfiltered group, and kind 7 reads the same field as kind 0.
    InputState.cur = InputMasks{1, 2, 4, 8, 16};
    InputState.unfiltered = InputMasks{32, 64, 128, 256, 512};
    struct Get {
        int32_t kind, value;
    } gets[] = {{0, 1}, {1, 8}, {2, 2}, {3, 4}, {4, 16}, {7, 1}, {128, 32}, {129, 256}, {130, 64}, {131, 128}, {132, 512}};
    for (const Get& g : gets) {
        CALLcmd("KeyStsGet", {g.kind, 100});
        EXPECT_EQ(GlobalVars[100], g.value) << g.kind;
    }
    CALLcmd("KeyStsGet", {0, 5000});  // outside the variables: nothing
    CALLcmd("KeyStsGet", {0, -1});
    // The middle argument picks the operation: 1 adds bits (0x02 becomes 0x12), 2 takes them away
    // (0x12 becomes 0x10).
    CALLcmd("KeyStsSet", {2, 1, 0x10});
    EXPECT_EQ(InputState.cur.pressed, 0x12u);
    CALLcmd("KeyStsSet", {2, 2, 0x2});
    EXPECT_EQ(InputState.cur.pressed, 0x10u);
    CALLcmd("KeyStsSet", {9, 0, 0x77});
    EXPECT_EQ(InputState.cur.held, 0x77u);
    CALLcmd("KeyMouse", {1});
    EXPECT_EQ(InputState.keyMouseMode, 1);
    // KeyReset: counters back, every group cleared, the menu engine's snapshot taken.
    InputState.fastDelay = 3;
    // Gives the snapshot something to copy: this 0x80 has to reach MenuSnapshot although the same
    // command clears the masks.
    InputCodeState.curCodes[0x1C] = 0x80;
    CALLcmd("KeyReset", {});
    EXPECT_EQ(InputState.fastDelay, 44);
    EXPECT_EQ(InputState.cur.held | InputState.unfiltered.held | InputState.prev.held, 0u);
    EXPECT_EQ(MenuSnapshot.cur[0x1C], 0x80);
    MenuCaptureFlag = 1;
    CALLcmd("KeyReset", {});
    EXPECT_EQ(MenuSnapshot.cur[0x1C], 0);
}

// Kind 0 looks at the pressed mask and kind 1 at the held mask, so a key that is merely kept down
// jumps only with kind 1. A jump shows as bit 0x100 of the status together with the label's
// position in VmJumpTarget.
TEST_F(Cursor, KeyJumpByKind) {
    struct Case {
        uint32_t pressed, held;
        int32_t kind;
        bool jumps;
    } cases[] = {
        {0x10, 0x10, 0, true}, {0, 0x10, 0, false}, {0, 0x10, 1, true}, {0x10, 0, 1, false}, {0, 0, 0, false},
    };
    VmRunningSlot = loadSource("keys", "Wait 1\n:next\nWait 2\n");
    ASSERT_NE(VmRunningSlot, 0);
    const uint32_t next = VMfindLabel(VmRunningSlot, "next", 0);
    // 0 stands for no jump in the checks below, so the label must lie elsewhere.
    ASSERT_NE(next, 0u);
    for (const Case& c : cases) {
        InputState.cur.pressed = c.pressed;
        InputState.cur.held = c.held;
        // Otherwise the target of the first row's jump would still be there when the second row
        // expects none.
        VmJumpTarget = 0;
        const uint32_t status = CALLcmd("KeyJump", {0x10, c.kind, "next"});
        EXPECT_EQ((status & 0x100) != 0, c.jumps) << c.kind;
        EXPECT_EQ(VmJumpTarget, c.jumps ? next : 0u);
    }
}

}  // namespace
