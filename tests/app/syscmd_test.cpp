// GameEnd, MsgBox, WinMenu, CfgCtrl and the application-info commands, with scripted
// message-box answers.
#include "app/appinfo.h"
#include "base/appstate.h"
#include "app/entry.h"
#include "base/frameclock.h"
#include "app/inputcmd.h"
#include "app/syscmd.h"
#include "app/window.h"
#include "platform/headless/headless.h"
#include "platform/text.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "script/vars.h"
#include "save/ring.h"
#include "sound/sndcmd.h"
#include "text/font.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "cmdcall.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

struct Sys : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        SYSinitEnv();
        APPinfoSetDefaults();
    }
    static std::string utf8(const std::string& sjis) { return SJIStoUtf8(sjis.c_str()); }
};

TEST_F(Sys, GameEndFlows) {
    // Without a question: the quit request at once, and the command waits.
    EXPECT_EQ(CALLcmd("GameEnd", {0}), 0x201u);
    EXPECT_EQ(GlobalVars[10], 1);
    EXPECT_TRUE(HLmessageBoxes().empty());
    // Already requested: no question, only the wait.
    EXPECT_EQ(CALLcmd("GameEnd", {1}), 0x201u);
    EXPECT_TRUE(HLmessageBoxes().empty());
    // Asked and cancelled: the script goes on, the clock forgets the time in the box.
    GlobalVars[10] = 0;
    HLqueueMessageBoxAnswer(PLTID_CANCEL);
    HLadvanceMs(5000);
    EXPECT_EQ(CALLcmd("GameEnd", {1}), 0u);
    EXPECT_EQ(GlobalVars[10], 0);
    EXPECT_EQ(FrameClock.lastFrameTime, PLTnowMs());
    ASSERT_EQ(HLmessageBoxes().size(), 1u);
    const HLmessageBoxRecord& box = HLmessageBoxes()[0];
    EXPECT_EQ(box.text, "ゲームを終了します\nよろしいですか？");
    EXPECT_EQ(box.title, "dada！！der");
    EXPECT_EQ(box.type, (uint32_t)(PLTMB_OKCANCEL | PLTMB_ICONEXCLAMATION));
    // Asked and confirmed.
    HLqueueMessageBoxAnswer(PLTID_OK);
    EXPECT_EQ(CALLcmd("GameEnd", {1}), 0x201u);
    EXPECT_EQ(GlobalVars[10], 1);
}

TEST_F(Sys, MsgBoxTypeTextAndAnswer) {
    struct Case {
        int32_t type;
        uint32_t boxType;
        int answer;
        int32_t result;
    } cases[] = {
        {0x00000403, PLTMB_YESNOCANCEL | PLTMB_ICONEXCLAMATION, PLTID_NO, 0x4000000},
        {0x00010301, PLTMB_YESNO | PLTMB_ICONINFORMATION | PLTMB_DEFBUTTON2, PLTID_YES, 0x3000000},
        {0x00020202, PLTMB_OKCANCEL | PLTMB_ICONINFORMATION | PLTMB_DEFBUTTON3, PLTID_CANCEL, 0x2000000},
        {0x00000907, PLTMB_OK, PLTID_OK, 0x1000000},
        {0x00000000, PLTMB_OK, PLTID_ABORT, 0},
    };
    CALLsetRegister(200, "one\\ntwo\\Nthree \\\\ \\q");
    for (const Case& c : cases) {
        HLqueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(CALLcmd("MsgBox", {c.type, 200, 300}), 0u);
        ASSERT_FALSE(HLmessageBoxes().empty());
        EXPECT_EQ(HLmessageBoxes().back().type, c.boxType) << std::hex << c.type;
        EXPECT_EQ(HLmessageBoxes().back().text, "one\ntwo\nthree \\ q");
        EXPECT_EQ(HLmessageBoxes().back().title, "dada！！der");
        EXPECT_EQ(GlobalVars[300], c.result);
    }
    CALLcmd("MsgBox", {0, 200, 5000});  // a result variable outside the table: not written
    CALLcmd("MsgBox", {0, 99999, 300});  // a register outside the table: an empty text
    EXPECT_EQ(HLmessageBoxes().back().text, "");
}

TEST(BoxText, DecodedByWholeCharacters) {
    struct Case {
        const char* in;
        int32_t cap;
        const char* out;
    } cases[] = {
        {"a\\nb", 64, "a\nb"},
        {"\\\\", 64, "\\"},
        {"\\x\\", 64, "x"},                    // a trailing backslash shows nothing
        {"\x95\\\\n", 64, "\x95\\\n"},          // 0x5C as a trail byte is no backslash
        {"\\\x95\\", 64, "\x95\\"},             // an escaped double-byte character stays whole
        {"ab\x95", 64, "ab"},                   // a lead byte without its trail byte
        {"ab\\\x95", 64, "ab"},
        {"\x81\x81\x81\x81", 4, "\x81\x81"},    // cut before a half character
        {"abcdef", 4, "abc"},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, 'Z', sizeof out);
        SYSdecodeBoxText(c.in, out, c.cap);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST_F(Sys, WinMenuPostsOnlyForNegativeFirstArgument) {
    struct Case {
        std::vector<int32_t> args;
        bool posts;
        uint64_t id;
    } cases[] = {
        {{0, 6, -1, -1, 0}, false, 0},
        {{-1, 6, -1, -1, 0}, true, 0xF060},
        {{-1, 3, -1, -1, 0}, true, 0xF020},
        {{-1, 6, -1, -1, 1}, false, 0},  // flag: stop at the menu
        {{-1, 6, 0, -1, 0}, false, 0},   // no submenus
        {{-1, 40, -1, -1, 0}, true, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        PLTmsg m;
        while (PLTgetMessage(&m)) {
        }
        const auto& a = c.args;
        CALLcmd("WinMenu", {a[0], a[1], a[2], a[3], a[4], 0, 0, 0, 0});
        bool found = false;
        while (PLTgetMessage(&m))
            if (m.message == 0x0111) {
                found = true;
                EXPECT_EQ(m.wParam, c.id);
                // The command goes to the default procedure, which does nothing with it.
                PLTdispatch(&m);
            }
        EXPECT_EQ(found, c.posts) << a[0] << " " << a[1];
    }
    EXPECT_TRUE(PLTwindowAlive(AppState.mainWindow));
}

TEST_F(Sys, CfgCtrlTables) {
    std::initializer_list<CmdArg> ints = {1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    CALLcmd("CfgCtrl", ints);
    CALLcmd("CfgCtrl", {3, 2, -5});
    CALLcmd("CfgCtrl", {2, 3, "alpha", "beta"});
    EXPECT_EQ(ConfigSet[2].valueA[0], 10);
    EXPECT_EQ(ConfigSet[2].valueA[15], 25);
    EXPECT_EQ(ConfigSet[2].valueB[0], -5);
    EXPECT_EQ(ConfigSet[2].valueB[1], 0);  // missing values are 0
    EXPECT_STREQ(ConfigSet[3].text[1], "beta");
    CALLcmd("CfgCtrl", {17, 100, 2, 15});
    EXPECT_EQ(GlobalVars[100], 25);
    CALLcmd("CfgCtrl", {19, 101, 2, 0});
    EXPECT_EQ(GlobalVars[101], -5);
    CALLcmd("CfgCtrl", {18, 400, 3, 1});
    EXPECT_EQ(CALLregister(400), "beta");
    CALLcmd("CfgCtrl", {18, 4999, 3, 0});  // the last register: cut at the table's end
    EXPECT_EQ(CALLregister(4999), "alp");
    // Out of range: nothing.
    GlobalVars[100] = 7;
    for (std::initializer_list<CmdArg> bad :
         {std::initializer_list<CmdArg>{17, 100, 4, 0}, {17, 100, -1, 0}, {17, 100, 2, 16}, {17, 5000, 2, 0},
          {1, 4, 1, 2}, {1, -1, 1, 2}}) {
        CALLcmd("CfgCtrl", bad);
        EXPECT_EQ(GlobalVars[100], 7);
    }
    // The font report.
    FNTroleResult[0] = 0;
    FNTroleResult[1] = -1;
    FNTroleResult[2] = -2;
    TextSize = 3;
    CALLcmd("CfgCtrl", {0xFE00, 102, 16});
    EXPECT_EQ(GlobalVars[102], 0x03000200);  // gothic 0, mincho -> brush 2, brush -> gothic 0
    FNTroleResult[0] = -3;
    FNTroleResult[2] = -1;
    CALLcmd("CfgCtrl", {0xFE00, 102, 15});
    EXPECT_EQ(GlobalVars[102], 0x03000200);  // n must be 16
    CALLcmd("CfgCtrl", {0xFE00, 102, 16});
    EXPECT_EQ(GlobalVars[102], 0x03010200);
}

TEST_F(Sys, CfgCtrlEngineSettings) {
    struct Ticks {
        int32_t v, ticks;
    } ticks[] = {{0, 1}, {-1, 1}, {255, 1}, {1, 4}, {2, 8}, {3, 16}, {9, 8}};
    for (const Ticks& t : ticks) {
        CALLcmd("CfgCtrl", {0xFF00, 1, t.v});
        EXPECT_EQ(FrameClock.maxTicks, t.ticks) << t.v;
    }
    struct Level {
        int32_t sub, level, master;
    } levels[] = {{32, 50, 90}, {32, 100, 100}, {32, 0, 0}, {33, 10, 66}, {34, 75, 95}};
    for (const Level& l : levels) {
        CALLcmd("CfgCtrl", {0xFF00, l.sub, l.level});
        EXPECT_EQ(GlobalVars[l.sub - 31], l.level);
        const int32_t* m[3][2] = {{&bgmMasterL, &bgmMasterR}, {&seMasterL, &seMasterR}, {&voiceMasterL, &voiceMasterR}};
        EXPECT_EQ(*m[l.sub - 32][0], l.master) << l.sub << " " << l.level;
        EXPECT_EQ(*m[l.sub - 32][1], l.master);
    }
    for (int32_t bad : {101, -1, 0x7FFFFFFF}) {
        CALLcmd("CfgCtrl", {0xFF00, 32, bad});  // outside the table: nothing
        EXPECT_EQ(GlobalVars[1], 50 - 50);  // still the last good level (0)
        EXPECT_EQ(bgmMasterL, 0);
    }
    CALLcmd("CfgCtrl", {0xFF00, 18, 3});
    for (int32_t v = 15; v <= 22; v++) EXPECT_EQ(GlobalVars[v], 3) << v;
    CALLcmd("CfgCtrl", {0xFF00, 18, 1, 2, 3});
    const int32_t expect[8] = {1, 2, 3, 3, 3, 3, 3, 3};
    for (int32_t i = 0; i < 8; i++) EXPECT_EQ(GlobalVars[15 + i], expect[i]);
    EXPECT_EQ(MsgOptions[0].delay, 1);  // copied into the message options
    EXPECT_EQ(MsgOptions[0].autoWait, 2);
    EXPECT_EQ(MsgOptions[1].delay, 3);
    CALLcmd("CfgCtrl", {0xFF00, 16, 2});
    EXPECT_EQ(TextSizeSetting, 2);
    CALLcmd("CfgCtrl", {0xFF00, 17, 0});
    EXPECT_EQ(SmoothOffSetting, 1);
    CALLcmd("CfgCtrl", {0xFF00, 17, 5});
    EXPECT_EQ(SmoothOffSetting, 0);
    CALLcmd("CfgCtrl", {0xFF00, 48, 0x10000});
    EXPECT_EQ(GlobalVars[23], 0x10000);
    EXPECT_EQ(CfgOptionBits, 0x10000);
    CALLcmd("CfgCtrl", {0xFF00, 2, 3});
    EXPECT_EQ(GlobalVars[4], 3);
    // The window mode.
    CALLcmd("CfgCtrl", {0xFF00, 0, 1});
    EXPECT_EQ(AppState.fullscreen, 1);
    CALLcmd("CfgCtrl", {0xFF00, 0, 7});
    EXPECT_EQ(AppState.fullscreen, 1);
    // Guarded: a replay changes no setting.
    HARNsetReplaying(true);
    CALLcmd("CfgCtrl", {0xFF00, 1, 1});
    EXPECT_EQ(FrameClock.maxTicks, 8);
    HARNsetReplaying(false);
}

TEST(VolumeLevels, TableEntries) {
    EXPECT_EQ(kVolumeLevels[0], -10000);
    EXPECT_EQ(kVolumeLevels[10], -3322);
    EXPECT_EQ(kVolumeLevels[50], -1000);
    EXPECT_EQ(kVolumeLevels[100], 0);
    for (int i = 1; i <= 100; i++) EXPECT_LT(kVolumeLevels[i - 1], kVolumeLevels[i]);
}

TEST_F(Sys, AppInfoReadAndWrite) {
    // The title with 2 slots: 7 bytes at most, whole characters only: "dada！".
    std::memset(GlobalVars + 10, 0x7F, 16);
    CALLcmd("GetAppInfo", {10, 2, 0});
    EXPECT_EQ(CALLregister(10), "dada\x81\x49");
    CALLcmd("GetAppInfo", {10, 1, 0x102});
    EXPECT_EQ(GlobalVars[10], 1);
    CALLcmd("GetAppInfo", {10, 64, 0x100});
    EXPECT_EQ(CALLregister(10), "%s Ver.%d.%02d");
    CALLcmd("GetAppInfo", {4998, 64, 0x100});  // cut at the end of the table
    EXPECT_EQ(CALLregister(4998), "%s Ver.");
    GlobalVars[20] = 77;
    for (std::initializer_list<CmdArg> none : {std::initializer_list<CmdArg>{20, 4, 0x999}, {20, 0, 0}, {5000, 4, 0}})
        CALLcmd("GetAppInfo", none);
    EXPECT_EQ(GlobalVars[20], 77);
    // SetAppInfo: key 0 retitles the window; other keys only the table.
    CALLsetRegister(30, "New title");
    CALLcmd("SetAppInfo", {0x101, 30});
    EXPECT_EQ(HLwindow().title, "dada！！der");
    EXPECT_STREQ(APPinfoText(0x101), "New title");
    CALLcmd("SetAppInfo", {0, 30});
    EXPECT_EQ(HLwindow().title, "New title");
    GlobalVars[31] = 42;
    CALLcmd("SetAppInfo", {0x203, 31});
    EXPECT_EQ(*APPinfoInt(0x203), 42);
    // A text longer than the entry is cut to 255 bytes.
    std::string longText(600, 'x');
    CALLsetRegister(1000, longText);
    CALLcmd("SetAppInfo", {0x1400, 1000});
    EXPECT_EQ(std::strlen(APPinfoText(0x1400)), 255u);
    EXPECT_STREQ(APPinfoText(0x501), "Runtime engine");
}

}  // namespace
