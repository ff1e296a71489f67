// The sound commands' records and rules that hold whatever the channel layers do: the
// file search, the classes, the stored volumes, the stops, the limits, the music's
// registry key and the saved record layouts.
#include "savewriter.h"
#include "base/checked.h"
#include "save/stateimage.h"
#include "base/appstate.h"
#include "script/vars.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/sndcmd.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "sndcmdfix.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

struct SndCmd : SndCmdTest {
    static std::string search(const char* name, int32_t limit, SNDFormat* f) {
        char path[260];
        *f = SNDsearch(name, limit, path, sizeof path);
        return path;
    }
};

TEST_F(SndCmd, SearchOrderByLimitExtensionAndSoundFolder) {
    for (const char* f : {"a.ogg", "a.WAV", "a.MID", "a.DA", "Sound/b.WAV", "Sound/c.ogg", "Sound/SEx.MID", "d.txt",
                          "e.WAV"})
        file(f);
    struct Case {
        const char* name;
        int32_t limit;
        SNDFormat format;
        const char* path;
    } cases[] = {
        {"a", 4, 4, "a.ogg"},
        {"a", 3, 3, "a.WAV"},
        {"a", 2, 2, "a.MID"},
        {"a", 1, 0, ""},             // "DA" is put in place untested, so never found
        {"a", 0, 4, "a.ogg"},        // limit 0 still searches every format
        {"a.DA", 1, 1, "a.DA"},      // only a name given with that extension reaches it
        {"a.WAV", 4, 3, "a.WAV"},    // a file under the given name wins
        {"a.MID", 0, 2, "a.MID"},
        {"a.xyz", 4, 4, "a.ogg"},    // a missing extension is replaced by each candidate
        {"a.xyz", 3, 3, "a.WAV"},
        {"b", 4, 3, "Sound\\b.WAV"}, // then the Sound folder
        {"b.ogg", 4, 3, "Sound\\b.WAV"},
        {"b", 2, 0, ""},
        {"c", 3, 0, ""},
        {"c", 4, 4, "Sound\\c.ogg"},
        {"c", 0, 4, "Sound\\c.ogg"},
        {"SEx", 2, 2, "Sound\\SEx.MID"},
        {"SEx", 1, 0, ""},
        {"d.txt", 4, 0, ""},         // found, but no sound format
        {"e.", 4, 3, "e.WAV"},       // a trailing dot takes the extension
        {"", 4, 0, ""},
        {"zz", 4, 0, ""},
        {"a", -1, 0, ""},            // a negative limit allows nothing
    };
    for (const Case& c : cases) {
        SNDFormat f = -1;
        const std::string p = search(c.name, c.limit, &f);
        EXPECT_EQ(f, c.format) << c.name << " " << c.limit;
        EXPECT_EQ(p, c.path) << c.name << " " << c.limit;
    }
    SNDFormat f = -1;
    char small[8];
    EXPECT_EQ(SNDsearch(nullptr, 4, small, sizeof small), 0);
    // Names too long for the path are found nowhere, and nothing is written past it.
    const std::string longName(300, 'a');
    EXPECT_EQ(search(longName.c_str(), 4, &f), "");
    EXPECT_EQ(f, 0);
    const std::string edge(255, 'q');  // fits alone, not with the folder and extension
    EXPECT_EQ(search(edge.c_str(), 4, &f), "");
    EXPECT_EQ(f, 0);
    EXPECT_EQ(SNDsearch("a", 4, small, 5), 0);  // "a.ogg" does not fit 5 bytes
    EXPECT_EQ(SNDsearch("a", 4, small, 6), 4);
    EXPECT_STREQ(small, "a.ogg");
}

TEST_F(SndCmd, EffectsAreNamedSeAfterTheFolder) {
    EXPECT_TRUE(SNDisEffect("SEdoor"));
    EXPECT_TRUE(SNDisEffect("se_bell.ogg"));
    EXPECT_TRUE(SNDisEffect("Sound\\sEx.WAV"));
    EXPECT_TRUE(SNDisEffect("C:SEx"));
    EXPECT_FALSE(SNDisEffect("Sound\\01_00001"));
    EXPECT_FALSE(SNDisEffect("SEdir\\voice"));  // only the file part counts
    EXPECT_FALSE(SNDisEffect("S"));
    EXPECT_FALSE(SNDisEffect(nullptr));
}

TEST_F(SndCmd, SavedRecordLayouts) {
    static_assert(sizeof(CurrentMusicRec) == 28 && sizeof(SNDPlayParams) == 20);
    CurrentMusic = CurrentMusicRec{7, 4, {2, 100, 200, 50, 60}};
    const int32_t* w = reinterpret_cast<const int32_t*>(&CurrentMusic);
    const int32_t expect[7] = {7, 4, 2, 100, 200, 50, 60};
    for (int i = 0; i < 7; i++) EXPECT_EQ(w[i], expect[i]) << i;
}

TEST_F(SndCmd, PcmVolRelativeAndStored) {
    SNDChannelFormat[5] = 0;  // a channel of format 0: the volumes are only stored
    STRcopy(SNDChannelName[5], sizeof SNDChannelName[5], "SEdoor.WAV");
    SNDChannelParams[5][0] = SNDPlayParams{5, -1, -1, 80, 40};
    CALLcmd("PcmVol", {5, 50, 50, -15});  // -15 & 15 = 1: relative; negative: stored
    EXPECT_EQ(SNDChannelParams[5][0].volumeL, 40);
    EXPECT_EQ(SNDChannelParams[5][0].volumeR, 20);
    CALLcmd("PcmVol", {5, 50, 50, 0});  // absolute, not stored
    EXPECT_EQ(SNDChannelParams[5][0].volumeL, 40);
    CALLcmd("PcmVol", {5, 70, 30, -16});  // absolute and stored
    EXPECT_EQ(SNDChannelParams[5][0].volumeL, 70);
    EXPECT_EQ(SNDChannelParams[5][0].volumeR, 30);
    // Huge requests saturate instead of wrapping the stored value.
    CALLcmd("PcmVol", {5, 0x7FFFFFFF, 0x7FFFFFFF, -15});
    EXPECT_EQ(SNDChannelParams[5][0].volumeL, 1503238552);  // 70 x (2^31 - 1) / 100
    EXPECT_EQ(SNDChannelParams[5][0].volumeR, 644245094);   // 30 x (2^31 - 1) / 100
    CALLcmd("PcmVol", {5, 0x7FFFFFFF, (int32_t)0x80000000, -15});
    EXPECT_EQ(SNDChannelParams[5][0].volumeL, 0x7FFFFFFF);
    EXPECT_EQ(SNDChannelParams[5][0].volumeR, (int32_t)0x80000000);
    // Channels outside 0-31 do nothing.
    EXPECT_EQ(SNDsetChannelVolume(32, 1, 1, -16), 0);
    EXPECT_EQ(SNDsetChannelVolume(-1, 1, 1, -16), 0);
}

TEST_F(SndCmd, PcmStopAllAndAllButOne) {
    auto fill = [] {
        for (int32_t ch = 0; ch < kSndChannels; ch++) {
            std::snprintf(SNDChannelName[ch], sizeof SNDChannelName[ch], "SE%d.WAV", ch);
            SNDChannelFormat[ch] = 3;
        }
        STRcopy(BgmName, sizeof BgmName, "bgm.ogg");
        BgmFormat = 4;
        BgmParams[4].channel = 6;
        CurrentMusic.fileId = 3;
    };
    fill();
    CALLcmd("PcmStop", {-4});  // all but channel 2
    for (int32_t ch = 0; ch < kSndChannels; ch++) {
        // Channel 6 is the music's: the music's stop leaves its channel record.
        EXPECT_EQ(SNDChannelFormat[ch], ch == 2 || ch == 6 ? 3 : 0) << ch;
    }
    EXPECT_STREQ(BgmName, "");
    EXPECT_EQ(BgmFormat, 0);
    EXPECT_EQ(CurrentMusic.fileId, 0u);
    fill();
    CALLcmd("PcmStop", {-1});
    for (int32_t ch = 0; ch < kSndChannels; ch++) {
        if (ch != 6) {
            EXPECT_EQ(SNDChannelFormat[ch], 0) << ch;
        }
    }
    EXPECT_EQ(BgmFormat, 0);
    fill();
    CALLcmd("PcmStop", {(int32_t)0x80000000});  // spares a channel that does not exist: all stop
    for (int32_t ch = 0; ch < kSndChannels; ch++) {
        if (ch != 6) {
            EXPECT_EQ(SNDChannelFormat[ch], 0) << ch;
        }
    }
    fill();
    CALLcmd("PcmStop", {32});  // no such channel: nothing
    CALLcmd("PcmStop", {9});
    EXPECT_EQ(SNDChannelFormat[9], 0);
    EXPECT_EQ(SNDChannelFormat[10], 3);
}

TEST_F(SndCmd, LimitZeroFindsAndRecordsButPlaysNothing) {
    file("Sound/SEdoor.ogg");
    seLimit = 0;
    EXPECT_EQ(CALLcmd("PcmPlay", {3, "SEdoor", -1, -1, 80, 90}), 0u);
    EXPECT_EQ(SNDChannelFormat[3], 4);
    EXPECT_STREQ(SNDChannelName[3], "Sound\\SEdoor.ogg");
    const SNDPlayParams& p = SNDChannelParams[3][4];
    EXPECT_EQ(p.channel, 3);
    EXPECT_EQ(p.volumeL, 80);
    EXPECT_EQ(p.volumeR, 90);
    // A name found nowhere touches nothing.
    EXPECT_EQ(SNDplayChannel("SEnone", 3, -1, -1, 100, 100), 0);
    EXPECT_EQ(SNDChannelFormat[3], 4);
    EXPECT_EQ(SNDplayChannel("SEdoor", 32, -1, -1, 100, 100), 0);
    EXPECT_EQ(SNDplayChannel("SEdoor", -1, -1, -1, 100, 100), 0);
}

TEST_F(SndCmd, ConfigReadsAndSetsTheLimits) {
    CALLcmd("Config", {0, 0, 100, 101, 102});
    EXPECT_EQ(GlobalVars[100], 4);
    EXPECT_EQ(GlobalVars[101], 4);
    EXPECT_EQ(GlobalVars[102], 4);
    GlobalVars[100] = 1, GlobalVars[101] = 2, GlobalVars[102] = 3;
    CALLcmd("Config", {1, 0, 100, 101, 102});
    EXPECT_EQ(voiceLimit, 1);
    EXPECT_EQ(seLimit, 2);
    EXPECT_EQ(bgmLimit, 3);
    // Variables outside the table keep their class's limit and are not written.
    GlobalVars[100] = 4;
    CALLcmd("Config", {1, 0, 100, 5000, -1});
    EXPECT_EQ(voiceLimit, 4);
    EXPECT_EQ(seLimit, 2);
    EXPECT_EQ(bgmLimit, 3);
    CALLcmd("Config", {0, 0, -5, 5000, 102});
    EXPECT_EQ(GlobalVars[102], 3);
}

TEST_F(SndCmd, ConfigModeThreeChangesTheMusicLimitWithoutSwitching) {
    file("m.WAV");
    file("m.ogg");
    STRcopy(BgmName, sizeof BgmName, "m.ogg");
    BgmFormat = 4;
    BgmParams[4] = SNDPlayParams{6, -1, -1, 70, 70};
    GlobalVars[100] = 4, GlobalVars[101] = 4, GlobalVars[102] = 3;
    CALLcmd("Config", {3, 0, 100, 101, 102});
    EXPECT_EQ(bgmLimit, 3);
    EXPECT_STREQ(BgmName, "m.ogg");  // not searched again
    EXPECT_EQ(BgmFormat, 4);
}

TEST_F(SndCmd, MusicKeyNeedsTheWholeStem) {
    // Entry i is registered with id i, its key is i + 1.
    SUPregisterFile(0, "bgm10.ogg");
    SUPregisterFile(1, "BGM1.ogg");
    SUPregisterFile(2, "Sound\\theme");
    SUPregisterFile(3, "bgm2x");
    struct Case {
        const char* path;
        uint32_t key;
    } cases[] = {
        {"bgm1.ogg", 2},    // not entry 0: "bgm1" is no prefix of "bgm10"
        {"bgm10.WAV", 1},   // compared without the extension
        {"bgm1.", 2},
        {"bgm1", 2},
        {"Sound\\THEME.ogg", 3},
        {"Sound\\them.ogg", 0},
        {"bgm2.ogg", 0},    // "bgm2x" goes on with a letter
        {"bgm", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SNDmusicKey(c.path), c.key) << c.path;
    EXPECT_EQ(SNDmusicKey(nullptr), 0u);
}

TEST_F(SndCmd, MusicRecordAndKeyWithLimitZero) {
    // Limit 0 records the music as found without playing it: the records and the key.
    file("Sound/bgm1.ogg");
    SUPregisterFile(0, "bgm10.ogg");
    SUPregisterFile(4, "Sound\\bgm1.ogg");
    bgmLimit = 0;
    EXPECT_EQ(CALLcmd("MPlay", {6, "bgm1", 1000, 5000, 90, 80}), 0u);
    EXPECT_STREQ(BgmName, "Sound\\bgm1.ogg");
    EXPECT_EQ(BgmFormat, 4);
    EXPECT_EQ(BgmParams[4].channel, 6);
    EXPECT_EQ(BgmParams[4].loopStart, 1000);
    EXPECT_EQ(CurrentMusic.fileId, 5u);
    EXPECT_EQ(CurrentMusic.format, 4);
    EXPECT_EQ(CurrentMusic.params.volumeR, 80);
    // Volumes stored by MVol reach the saved record too.
    CALLcmd("MVol", {6, 50, 50, -15});
    EXPECT_EQ(BgmParams[4].volumeL, 45);
    EXPECT_EQ(CurrentMusic.params.volumeL, 45);
    EXPECT_EQ(CurrentMusic.params.volumeR, 40);
    // A name without a registry entry leaves the saved record all zero.
    file("Sound/bgm9.ogg");
    SNDplayBgm("bgm9", 6, -1, -1, 100, 100);
    EXPECT_EQ(CurrentMusic.fileId, 0u);
    EXPECT_EQ(CurrentMusic.params.channel, 0);
    EXPECT_EQ(SNDstopBgm(), 4);
    EXPECT_STREQ(BgmName, "");
    EXPECT_EQ(SNDplayBgm(nullptr, 6, -1, -1, 100, 100), 0);
}

TEST_F(SndCmd, ReplayReadsArgumentsAndDoesNothing) {
    file("Sound/SEdoor.ogg");
    seLimit = 0;
    HARNsetReplaying(true);
    EXPECT_EQ(CALLcmd("PcmPlay", {3, "SEdoor", -1, -1, 100, 100}), 0u);
    CALLcmd("Config", {1, 0, 100, 101, 102});
    CALLcmd("SeMVol", {5, 5});
    HARNsetReplaying(false);
    EXPECT_EQ(SNDChannelFormat[3], 0);
    EXPECT_EQ(seLimit, 0);
    EXPECT_EQ(seMasterL, 100);
}

}  // namespace

// IMPlay records the music as MPlay would, without playing it; a name not found records nothing.
TEST_F(SndCmd, IMPlayRecordsWithoutPlaying) {
    file("Sound/bgm1.ogg");
    SUPregisterFile(4, "Sound\\bgm1.ogg");
    CALLcmd("IMPlay", {6, "bgm1", 1000, 5000, 90, 80});
    EXPECT_STREQ(BgmName, "Sound\\bgm1.ogg");
    EXPECT_EQ(BgmFormat, 4);
    EXPECT_EQ(CurrentMusic.fileId, 5u);
    EXPECT_EQ(CurrentMusic.params.loopEnd, 5000);
    EXPECT_EQ(SNDchannelPlays(6), 0);
    CALLcmd("IMPlay", {6, "nothing", -1, -1, 100, 100});
    EXPECT_EQ(CurrentMusic.fileId, 5u);
}
