// The voice tables, the name table, the voice-wait word and the system voices with
// their weighted pick.
#include "files/random.h"
#include "base/appstate.h"
#include "script/vars.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/sndcmd.h"
#include "sound/voice.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "sndcmdfix.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

struct Voice : SndCmdTest {
    void SetUp() override {
        SndCmdTest::SetUp();
        // Under limit 0 a voice is found and recorded without the channel layer playing
        // it, which is all a pick needs to count as played.
        voiceLimit = 0;
    }
    // The generator's next draw below n, without consuming it.
    static uint32_t peek(uint32_t n) {
        const uint32_t s = RNDstate;
        const uint32_t r = RNDnext(n);
        RNDstate = s;
        return r;
    }
};

TEST_F(Voice, CharacterNamesSetAndRead) {
    const std::string longName = std::string(30, 'a') + "\x82\xa0" + "b";  // a double-byte character across byte 31
    CALLcmd("VoiceChrSet", {3, 120, 7, "n0", "r0", "Hana", "hana", longName.c_str(), "", "", "last"});
    EXPECT_EQ(VoiceFlag[3], 120);
    EXPECT_EQ(VoiceFace[3], 7);
    EXPECT_STREQ(NameTable[3 * 8 + 2], "Hana");
    EXPECT_EQ(std::string(NameTable[3 * 8 + 4]), std::string(30, 'a'));  // the character is not split
    EXPECT_STREQ(VOCname(3 * 8 + 7), "last");
    EXPECT_EQ(VOCname(1024), nullptr);
    EXPECT_EQ(VOCname(-1), nullptr);

    CALLcmd("VoiceChrGet", {100, 3, 17});  // name 1 into variables 100-107, the text in register 100
    EXPECT_EQ(CALLregister(100), "r0");
    CALLcmd("VoiceChrGet", {40, 3, 0});
    EXPECT_EQ(GlobalVars[40], 120);
    CALLcmd("VoiceChrGet", {41, 3, 1});
    EXPECT_EQ(GlobalVars[41], 7);
    // Out of range: nothing.
    GlobalVars[4992] = 5;
    CALLcmd("VoiceChrGet", {4993, 3, 18});  // 4993 + 8 > 5000
    CALLcmd("VoiceChrGet", {4992, 3, 24});
    CALLcmd("VoiceChrGet", {4992, 128, 0});
    CALLcmd("VoiceChrGet", {4992, -1, 1});
    EXPECT_EQ(GlobalVars[4992], 5);
    CALLcmd("VoiceChrGet", {4992, 3, 18});  // the last eight variables
    EXPECT_EQ(CALLregister(4992), "Hana");
    CALLcmd("VoiceChrSet", {128, 1, 1, "x", "x", "x", "x", "x", "x", "x", "x"});
    CALLcmd("VoiceChrSet", {-1, 1, 1, "x", "x", "x", "x", "x", "x", "x", "x"});
    EXPECT_STREQ(NameTable[1023], "");
}

TEST_F(Voice, VoiceInitAndVoiceWaitWord) {
    CALLcmd("VoiceInit", {"one", "two", 10, 11, 12, 13});
    EXPECT_STREQ(VoiceText1, "one");
    EXPECT_STREQ(VoiceText2, "two");
    EXPECT_EQ(VoiceTaskCells[3], 13);

    CALLcmd("SEKWaitSet", {0, 3, 4, 5, 6, 7});
    EXPECT_EQ(SEKWaitWord, 3u);
    EXPECT_EQ(SEKWaitChannels[0], 4);
    EXPECT_EQ(SEKWaitChannels[3], 7);
    CALLcmd("SEKWaitSet", {0, 3});  // both bits, and the omitted channels become -1
    for (int32_t c : SEKWaitChannels) EXPECT_EQ(c, -1);
    CALLcmd("SEKWaitSet", {2, 1, 9});  // clear bit 0
    EXPECT_EQ(SEKWaitWord, 2u);
    EXPECT_EQ(SEKWaitChannels[0], 9);
    for (int32_t op : {19, 20, 35}) {  // division by 0 is defined
        SEKWaitWord = 7;
        CALLcmd("SEKWaitSet", {op, 0});
        EXPECT_EQ(SEKWaitWord, 0u) << op;
    }
    SEKWaitWord = 6;
    CALLcmd("SEKWaitSet", {99, 200});  // another code reads the word
    EXPECT_EQ(GlobalVars[200], 6);
    CALLcmd("SEKWaitSet", {99, -1});
    CALLcmd("SEKWaitSet", {99, 5000});
    EXPECT_EQ(SEKWaitWord, 6u);
    // With the read state's bit clear the page end never waits.
    SEKWaitWord = 2;
    EXPECT_EQ(SNDisVoiceBusy(-1), 0);
}

TEST_F(Voice, WeightedPickFollowsTheGenerator) {
    file("Sound/v2.WAV");
    file("Sound/v5.WAV");
    SNDdefSysVoice(9, 2, 1, 1, "v2");
    SNDdefSysVoice(9, 5, 3, 1, "v5");
    SNDdefSysVoice(9, 7, 50, 0, "v5");  // not for the random pick
    int32_t first = 0;
    for (int32_t i = 0; i < 4000; i++) {
        RNDstate = 0x9E3779B9u * (uint32_t)(i + 1);
        const uint32_t r = peek(4);
        const int32_t expect = r < 1 ? 2 : 5;  // weights 1 then 3 in index order
        ASSERT_EQ(SNDplaySysVoice(3, 9, -1), expect) << i;
        first += expect == 2;
    }
    EXPECT_GT(first, 800);  // about one pick in four
    EXPECT_LT(first, 1200);
    // The last index of the character and of any character.
    EXPECT_EQ(SysVoices[9][0].lastPlayed, SysVoices[0][0].lastPlayed);
    const int32_t last = SysVoices[9][0].lastPlayed;
    EXPECT_EQ(SNDplaySysVoice(3, 9, -2), last);
}

TEST_F(Voice, SelectorsAndDisabledEntries) {
    file("Sound/a1.WAV");
    file("Sound/b2.WAV");
    SNDdefSysVoice(1, 1, 1, 1, "a1");
    SNDdefSysVoice(2, 2, 1, 0, "b2");  // bit 0 clear: never picked at random
    EXPECT_EQ(SNDplaySysVoice(4, 2, -1), 0);
    EXPECT_EQ(SNDplaySysVoice(4, 2, 2), 2);
    EXPECT_STREQ(SNDChannelName[4], "Sound\\b2.WAV");
    EXPECT_EQ(SNDplaySysVoice(4, 1, -1), 1);
    // -3: the last index of any character (1), with character 2's entry of that index,
    // which is not defined.
    EXPECT_EQ(SNDplaySysVoice(4, 2, -3), 0);
    EXPECT_EQ(SNDplaySysVoice(4, 2, -2), 2);
    EXPECT_EQ(SysVoices[0][0].lastPlayed, 2);
    EXPECT_EQ(SNDplaySysVoice(4, 1, -3), 0);  // character 1 has no entry 2
    // Out of range: characters, indexes, and a file found nowhere records nothing.
    SNDdefSysVoice(1, 3, 1, 1, "missing");
    EXPECT_EQ(SNDplaySysVoice(4, 1, 3), 0);
    EXPECT_EQ(SysVoices[1][0].lastPlayed, 1);
    for (int32_t c : {0, 256, -1}) EXPECT_EQ(SNDplaySysVoice(4, c, 1), 0);
    for (int32_t i : {0, 16, -4}) EXPECT_EQ(SNDplaySysVoice(4, 1, i), 0);
    SNDdefSysVoice(0, 1, 1, 1, "a1");
    SNDdefSysVoice(1, 0, 1, 1, "a1");
    SNDdefSysVoice(256, 1, 1, 1, "a1");
    SNDdefSysVoice(1, 16, 1, 1, "a1");
    EXPECT_EQ(SysVoices[0][1].character, 0);
    EXPECT_EQ(SysVoices[1][0].character, 0);
}

TEST_F(Voice, HugeWeightsDoNotWrapTheSum) {
    file("Sound/w.WAV");
    for (int32_t i = 1; i < 16; i++) SNDdefSysVoice(5, i, 0x7FFFFFFF, 1, "w");
    for (uint32_t s : {1u, 77u, 0xDEADBEEFu, 123456789u}) {
        RNDstate = s;
        // The sum (15 x (2^31 - 1)) is beyond the generator's range: it draws from all of it.
        const uint32_t r = peek(0xFFFFFFFFu);
        EXPECT_EQ(SNDplaySysVoice(3, 5, -1), (int32_t)(1 + r / 0x7FFFFFFFu)) << s;
    }
}

TEST_F(Voice, SysVoiceCommand) {
    file("Sound/c3.WAV");
    CALLcmd("SysVoice", {1, 6, 3, 2, 1, "c3"});
    EXPECT_STREQ(SysVoices[6][3].file, "c3");
    EXPECT_EQ(SysVoices[6][3].weight, 2);
    GlobalVars[300] = -5;
    CALLcmd("SysVoice", {16, 8, 6, -1, 300});
    EXPECT_EQ(GlobalVars[300], 3);
    EXPECT_STREQ(SNDChannelName[8], "Sound\\c3.WAV");
    CALLcmd("SysVoice", {16, 8, 6, 4, 300});
    EXPECT_EQ(GlobalVars[300], 0);
    GlobalVars[301] = 9;
    CALLcmd("SysVoice", {17, 301, 0});
    EXPECT_EQ(GlobalVars[301], 0);  // channel 7 is quiet
    CALLcmd("SysVoice", {0});
    EXPECT_EQ(SysVoices[6][3].weight, 0);
    EXPECT_EQ(SysVoices[0][0].lastPlayed, 0);  // the clear takes the last-played records too
    HARNsetReplaying(true);
    CALLcmd("SysVoice", {1, 6, 3, 2, 1, "c3"});
    HARNsetReplaying(false);
    EXPECT_EQ(SysVoices[6][3].weight, 0);
}

}  // namespace
