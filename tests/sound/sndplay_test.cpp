// The sound commands over the real channel layers and the headless mixer: effects
// decoded whole, the fallback cascade, the music kept or restarted, the format switch
// and the voice waits.
#include "savewriter.h"
#include "base/appstate.h"
#include "base/checked.h"
#include "platform/platform.h"
#include "save/history.h"
#include "script/vars.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/sndcmd.h"
#include "sound/voice.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "sndcmdfix.h"
#include "sndwriter.h"
#include "soundscene.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

namespace {

struct SndPlay : SndCmdTest {
    void wav(const char* rel, uint32_t frames, uint32_t rate = 22050) {
        FIXwrite(dir, rel, WAVfile(1, (int)rate, 16, SNDSCENEsine((int)rate, 1, 441, (int)frames, 8000)));
    }
    void ogg(const char* rel, uint32_t frames) {
        FIXwrite(dir, rel, OGGfile(2, 44100, SNDSCENEsine(44100, 2, 441, (int)frames, 8000)));
    }
    static void ticks(int n) {
        for (int i = 0; i < n; i++) {
            OGGsettle();
            PLTaudioTick(15);
        }
    }
    static bool plays(int32_t ch) { return SNDchannelPlays(ch) != 0; }
};

TEST_F(SndPlay, OggEffectIsDecodedWholeAndPlaysOnce) {
    ogg("Sound/SEdoor.ogg", 4410);
    EXPECT_EQ(SNDplayChannel("SEdoor", 3, -1, -1, 100, 100), 3);
    EXPECT_EQ(SNDChannelFormat[3], 3);
    EXPECT_STREQ(SNDChannelName[3], "Sound\\SEdoor.ogg");
    EXPECT_TRUE(plays(3));
    EXPECT_EQ(OGGstreams[3], nullptr);  // the pair went with the decode
    ticks(10);  // 150 ms: the 100 ms sound has ended
    EXPECT_FALSE(plays(3));
    // With the effect limit 3 only the WAV forms are tried.
    seLimit = 3;
    EXPECT_EQ(SNDplayChannel("SEdoor", 3, -1, -1, 100, 100), 0);
    wav("Sound/SEdoor.WAV", 2205);
    EXPECT_EQ(SNDplayChannel("SEdoor", 3, -1, -1, 100, 100), 3);
    EXPECT_STREQ(SNDChannelName[3], "Sound\\SEdoor.WAV");
}

TEST_F(SndPlay, FallbackCascadeToTheFormatReached) {
    // A broken Ogg file falls back to the WAV of the same name.
    FIXwrite(dir, "SEa.ogg", FIXbytes("not an ogg file"));
    wav("SEa.WAV", 2205);
    EXPECT_EQ(SNDplayChannel("SEa", 4, -1, -1, 100, 100), 3);
    EXPECT_STREQ(SNDChannelName[4], "SEa.WAV");
    EXPECT_TRUE(plays(4));
    // A broken WAV goes on to "MID", "DA" and none: the channel is stopped and recorded
    // with format 0.
    FIXwrite(dir, "SEb.WAV", FIXbytes("RIFF...."));
    EXPECT_EQ(SNDplayChannel("SEb", 4, 0, -1, 60, 70), 0);
    EXPECT_FALSE(plays(4));
    EXPECT_EQ(SNDChannelFormat[4], 0);
    EXPECT_STREQ(SNDChannelName[4], "SEb.");
    EXPECT_EQ(SNDChannelParams[4][0].volumeR, 70);
    // Under limit 2 a "MID" file is found and stops the channel without playing.
    FIXwrite(dir, "SEc.MID", FIXbytes("MThd"));
    seLimit = 2;
    SNDplayChannel("SEa.WAV", 4, -1, -1, 100, 100);  // a WAV given by name, not played under limit 2
    EXPECT_EQ(SNDChannelFormat[4], 3);
    EXPECT_EQ(SNDplayChannel("SEc", 4, -1, -1, 100, 100), 0);
    EXPECT_STREQ(SNDChannelName[4], "SEc.");
}

TEST_F(SndPlay, LoadThenPlayLoadedAndLoopPoints) {
    wav("Sound/SEcmove.WAV", 2205);
    EXPECT_EQ(SNDloadChannel("SEcmove", 31), 3);
    EXPECT_FALSE(plays(31));
    EXPECT_EQ(SNDChannelParams[31][3].channel, 31);
    EXPECT_EQ(SNDplayLoaded("SEcmove", 31, 100, 1500, 100, 100), 3);
    EXPECT_TRUE(plays(31));
    const DSLChannel* c = DSLgetChannel(31);
    EXPECT_EQ(c->totalSamples, 2205);
    EXPECT_EQ(c->loopStart, 100);
    EXPECT_EQ(c->loopEnd, 1500);
    EXPECT_EQ(c->streamLoopStart, -1);
    ticks(40);  // far past the sound's length: it loops
    EXPECT_TRUE(plays(31));
    CALLcmd("PcmGetPos", {31, 60});
    EXPECT_GE(GlobalVars[60], 0);
    EXPECT_LT(GlobalVars[60], 1500);
    EXPECT_EQ(SNDstopChannel(31), 3);
    EXPECT_FALSE(plays(31));
    CALLcmd("PcmGetPos", {31, 60});
    EXPECT_EQ(GlobalVars[60], -1);  // format 0 now
}

TEST_F(SndPlay, PlayingMusicIsKeptAndFinishedMusicRestarts) {
    wav("bgm1.WAV", 4410);  // 0.2 s, once
    EXPECT_EQ(CALLcmd("MPlay", {6, "bgm1", -1, -1, 100, 100}), 0u);
    EXPECT_EQ(BgmFormat, 3);
    ticks(5);
    const int32_t pos = DSLgetPlayPos(6);
    EXPECT_GT(pos, 0);
    // The same music again: nothing restarts, the records take the new values.
    CALLcmd("MPlay", {6, "BGM1", -1, -1, 40, 50});
    EXPECT_GE(DSLgetPlayPos(6), pos);
    EXPECT_EQ(BgmParams[3].volumeL, 40);
    ticks(20);  // 0.3 s more: it has ended
    EXPECT_FALSE(plays(6));
    // The name of the finished music starts it again.
    CALLcmd("MPlay", {6, "bgm1", -1, -1, 100, 100});
    EXPECT_TRUE(plays(6));
    // Recorded but not played (as the music recorder leaves it): MPlay starts it.
    SNDstopBgm();
    STRcopy(BgmName, sizeof BgmName, "bgm1.WAV");
    BgmFormat = 3;
    BgmParams[3].channel = 6;
    CALLcmd("MPlay", {6, "bgm1", -1, -1, 100, 100});
    EXPECT_TRUE(plays(6));
}

TEST_F(SndPlay, OggMusicStreamsAndStops) {
    ogg("Sound/bgm2.ogg", 44100);
    EXPECT_EQ(SNDplayBgm("bgm2", 6, 0, -1, 100, 100), 4);
    ticks(5);
    EXPECT_NE(OGGstreams[6], nullptr);
    EXPECT_NE(OGGstreams[6]->GetState(), 0);
    CALLcmd("MGetPos", {6, 61});
    EXPECT_GT(GlobalVars[61], 0);
    // The playing stream again: the same stream goes on.
    const OggStream* stream = OGGstreams[6];
    EXPECT_EQ(SNDplayBgm("bgm2", 6, 0, -1, 50, 50), 4);
    EXPECT_EQ(OGGstreams[6], stream);
    ticks(2);
    CALLcmd("MGetPos", {6, 62});
    EXPECT_GT(GlobalVars[62], GlobalVars[61]);
    EXPECT_EQ(CALLcmd("MStop", {0}), 0u);
    EXPECT_EQ(BgmFormat, 0);
    EXPECT_EQ(OGGstreams[6] ? OGGstreams[6]->GetState() : 0, 0);
}

TEST_F(SndPlay, LoadedMusicPlaysOnceLoaded) {
    ogg("Sound/bgm3.ogg", 44100);
    wav("Sound/bgm4.WAV", 22050);
    CALLcmd("MLoad", {6, "bgm3"});
    EXPECT_EQ(BgmFormat, 4);
    EXPECT_FALSE(plays(6));
    CALLcmd("MLPlay", {6, "bgm3", 0, -1, 100, 100});
    ticks(2);
    EXPECT_TRUE(plays(6));
    // MLPlay of an Ogg music that was never loaded on its channel plays nothing, and
    // never the buffer the channel holds from another sound as if it were the music.
    wav("Sound/SEx.WAV", 22050);
    EXPECT_EQ(SNDplayChannel("SEx", 8, -1, -1, 100, 100), 3);
    SNDstopChannel(8);
    EXPECT_EQ(SNDplayLoadedBgm("bgm3", 8, 0, -1, 100, 100), 0);
    EXPECT_FALSE(plays(8));
    // A loaded WAV music plays from its buffer.
    CALLcmd("MLoad", {7, "bgm4"});
    EXPECT_EQ(BgmFormat, 3);
    EXPECT_FALSE(plays(7));
    EXPECT_EQ(SNDplayLoadedBgm("bgm4", 7, 0, -1, 100, 100), 3);
    EXPECT_TRUE(plays(7));
}

TEST_F(SndPlay, FormatSwitchCarriesTheLiveMusicOver) {
    ogg("m.ogg", 44100);
    wav("m.WAV", 22050);
    SUPregisterFile(0, "m.ogg");
    EXPECT_EQ(SNDplayBgm("m", 6, 0, -1, 70, 60), 4);
    ticks(2);
    GlobalVars[100] = 4, GlobalVars[101] = 4, GlobalVars[102] = 3;
    CALLcmd("Config", {1, 0, 100, 101, 102});
    // The WAV of the same name plays on the same channel with the same request, and
    // the records say so.
    EXPECT_STREQ(BgmName, "m.WAV");
    EXPECT_EQ(BgmFormat, 3);
    EXPECT_EQ(BgmParams[3].channel, 6);
    EXPECT_EQ(BgmParams[3].volumeL, 70);
    EXPECT_EQ(BgmParams[3].volumeR, 60);
    EXPECT_EQ(CurrentMusic.format, 3);
    EXPECT_TRUE(plays(6));
    EXPECT_EQ(OGGstreams[6] ? OGGstreams[6]->GetState() : 0, 0);
    // Back to 4: the Ogg file streams again.
    GlobalVars[102] = 4;
    CALLcmd("Config", {1, 0, 100, 101, 102});
    EXPECT_STREQ(BgmName, "m.ogg");
    EXPECT_EQ(BgmFormat, 4);
    ticks(2);
    EXPECT_NE(OGGstreams[6]->GetState(), 0);
    // Limit 0: the music stops and its name loses the extension.
    GlobalVars[102] = 0;
    CALLcmd("Config", {1, 0, 100, 101, 102});
    EXPECT_STREQ(BgmName, "m.");
    EXPECT_EQ(BgmFormat, 0);
}

TEST_F(SndPlay, LoopingEffectFollowsTheEffectLimit) {
    wav("Sound/SEloop.WAV", 2205);
    CALLsetRegister(40, "SEloop");
    GlobalVars[45] = 5, GlobalVars[46] = 0, GlobalVars[47] = -1, GlobalVars[48] = 100, GlobalVars[49] = 100;
    EXPECT_EQ(SNDplayChannel("SEloop", 5, 0, -1, 100, 100), 3);
    GlobalVars[100] = 4, GlobalVars[101] = 0, GlobalVars[102] = 4;
    CALLcmd("Config", {1, 0, 100, 101, 102});  // effects silenced: the loop stops
    EXPECT_FALSE(plays(5));
    GlobalVars[101] = 3;
    CALLcmd("Config", {1, 0, 100, 101, 102});  // and starts again
    EXPECT_TRUE(plays(5));
    // Mode 2 counts the effect limit as changed even when it is not.
    SNDstopChannel(5);
    CALLcmd("Config", {2, 0, 100, 101, 102});
    EXPECT_TRUE(plays(5));
    GlobalVars[45] = 40;  // a channel that does not exist: nothing
    CALLcmd("Config", {2, 0, 100, 101, 102});
}

TEST_F(SndPlay, MastersReapplyRequestsAndSkipTheMusicChannel) {
    auto loud = [] {
        std::vector<int16_t> out(2 * 2000);
        PLTmixRender(out.data(), 2000, 2, 16);
        int peak = 0;
        for (int16_t v : out) peak = std::max(peak, std::abs((int)v));
        return peak;
    };
    wav("Sound/SEa.WAV", 22050);
    wav("Sound/bgm.WAV", 22050);
    EXPECT_EQ(SNDplayBgm("bgm", 0, 0, -1, 100, 100), 3);
    EXPECT_EQ(SNDplayChannel("SEa", 1, 0, -1, 100, 100), 3);
    SNDsetSeMaster(0, 0);  // effects silent; the music's channel keeps its masters
    EXPECT_GT(loud(), 4000);
    SNDstopBgm();
    EXPECT_EQ(loud(), 0);
    SNDsetSeMaster(100, 100);  // the stored request again under the new master
    EXPECT_GT(loud(), 4000);
    EXPECT_EQ(SNDChannelParams[1][3].volumeL, 100);
}

TEST_F(SndPlay, SndInitRestartsTheLayersAndKeepsTheRecords) {
    wav("Sound/SEa.WAV", 22050);
    EXPECT_EQ(SNDplayChannel("SEa", 1, 0, -1, 100, 100), 3);
    seLimit = 3;
    EXPECT_EQ(CALLcmd("SndInit", {}), 0u);
    EXPECT_EQ(SoundAvailable, 1);
    EXPECT_FALSE(plays(1));  // the channels went with the layer
    EXPECT_STREQ(SNDChannelName[1], "Sound\\SEa.WAV");
    EXPECT_EQ(seLimit, 3);
    EXPECT_EQ(SNDplayChannel("SEa", 1, 0, -1, 100, 100), 3);
    EXPECT_TRUE(plays(1));
}

TEST_F(SndPlay, VoiceWaitAsksTheListedChannels) {
    wav("Sound/01_00002.WAV", 22050);
    SNDplayChannel("01_00002", 9, -1, -1, 100, 100);
    CALLcmd("SEKWaitSet", {0, 1, -1, 9});
    EXPECT_EQ(SNDisVoiceBusy(-1), 1);
    EXPECT_EQ(SNDisVoiceBusy(1), 1);
    EXPECT_EQ(SNDisVoiceBusy(0), 0);
    EXPECT_EQ(SNDisVoiceBusy(4), 0);
    PageReadState = 1;  // a page read before waits only with bit 1
    EXPECT_EQ(SNDisVoiceBusy(-1), 0);
    CALLcmd("SEKWaitSet", {1, 2, -1, 9});
    EXPECT_EQ(SNDisVoiceBusy(-1), 1);
    CALLcmd("SEKWaitSet", {0, 3, 99, 40, -7});  // channels that do not exist never play
    EXPECT_EQ(SNDisVoiceBusy(-1), 0);
    // The system-voice wait asks channel 7.
    SNDplayChannel("01_00002", 7, -1, -1, 100, 100);
    CALLcmd("SysVoice", {17, 62, 0});
    EXPECT_EQ(GlobalVars[62], 1);
}

}  // namespace

namespace {

// A sound that fails to load is named once, as the file that failed: a broken Ogg is
// named as the Ogg also when the WAV of its name is tried after it.
TEST_F(SndPlay, ABrokenSoundIsNamedOnceAsTheFileThatFailed) {
    Bytes cut = OGGfile(2, 44100, SNDSCENEsine(44100, 2, 441, 4410, 8000));
    cut.resize(120);  // the headers cut short
    FIXwrite(dir, "Sound/bgm.ogg", FIXbytes("not an ogg file"));
    FIXwrite(dir, "Sound/bgm2.ogg", cut);
    wav("Sound/bgm2.WAV", 2205);
    FIXwrite(dir, "Sound/01_00009.ogg", cut);
    FIXwrite(dir, "Sound/SEz.WAV", FIXbytes("RIFF\x10\0\0\0WAVEfmt \x04\0\0\0\x01\0\x01\0"));
    const struct {
        const char* name;
        bool music;
        SNDFormat reached;
        const char* named;  // the file the one line names
    } cases[] = {
        {"bgm", true, 0, "Sound\\bgm.ogg"},
        {"bgm2", true, 3, "Sound\\bgm2.ogg"},
        {"01_00009", false, 0, "Sound\\01_00009.ogg"},
        {"SEz", false, 0, "Sound\\SEz.WAV"},
    };
    for (const auto& c : cases) {
        SNDFormat f = 0;
        const std::string out = FIXdebugOutput([&] {
            f = c.music ? SNDplayBgm(c.name, 0, -1, -1, 100, 100) : SNDplayChannel(c.name, 5, -1, -1, 100, 100);
        });
        EXPECT_EQ(f, c.reached) << c.name;
        const std::string head = std::string("Sound Load Error:[") + c.named + "] ";
        EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
        EXPECT_GT(out.size(), head.size() + 1) << "a reason: " << out;  // and why
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(out.back(), '\n') << out;
    }
}

}  // namespace
