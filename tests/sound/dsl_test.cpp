// The channel layer over the mixer, rendered headless: volume and pan in the engine's
// decibel units, resampling, sample-exact loops, one-shots played again, channel checks
// and the --audio capture of a whole run.
#include "soundfix.h"
#include "base/frameclock.h"
#include "harness.h"

#include <cmath>
#include <filesystem>

namespace {

std::vector<int16_t> constant(int channels, int frames, std::vector<int16_t> value) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) s.push_back(value[(size_t)c]);
    return s;
}

// 10^(centibels / 2000): the gain a level in hundredths of a decibel stands for.
double gainOf(int centibels) { return centibels <= -10000 ? 0.0 : std::pow(10.0, centibels / 2000.0); }

using DSL = SoundTest;

TEST_F(DSL, VolumePercentBecomesHundredthsOfADecibel) {
    put("v.wav", WAVfile(2, 44100, 16, constant(2, 1000, {20000, -20000})));
    struct Case {
        int percent, centibels;
    } cases[] = {{150, 0}, {100, 0}, {75, -2500}, {50, -5000}, {1, -9900}, {0, -10000}, {-5, -10000}};
    for (const Case& c : cases) {
        ASSERT_EQ(DSLloadTable(0, "Sound\\v.wav"), 1);
        ASSERT_EQ(DSLsetVolume(0, c.percent), 1);
        ASSERT_EQ(DSLplay(0, 0), 1);
        std::vector<int16_t> out = mix(100);
        const double g = gainOf(c.centibels);
        for (int k = 0; k < 100; k++) {
            ASSERT_NEAR(out[2 * k], 20000 * g, 1.0) << c.percent;
            ASSERT_NEAR(out[2 * k + 1], -20000 * g, 1.0) << c.percent;
        }
        if (c.centibels == 0) {
            EXPECT_EQ(out[0], 20000);  // full volume is the sound itself
        }
        if (c.centibels == -10000) {
            EXPECT_EQ(out[0], 0);  // and silence is exact
        }
        DSLstop(0);
    }
}

TEST_F(DSL, PanAttenuatesOneSideAndAMonoSoundFeedsBoth) {
    put("m.wav", WAVfile(1, 44100, 16, constant(1, 1000, {10000})));
    struct Case {
        int percent;
        double left, right;
    } cases[] = {
        {0, 1, 1},
        {50, gainOf(-5000), 1},     // right of centre: the left side loses 50 dB
        {-50, 1, gainOf(-5000)},
        {20, gainOf(-2000), 1},
        {100, 0, 1},                // all the way: that side is silent
        {-150, 1, 0},               // clamped to -100
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DSLloadTable(3, "Sound\\m.wav"), 1);
        DSLsetVolume(3, 100);
        ASSERT_EQ(DSLsetPan(3, c.percent), 1);
        DSLplay(3, 0);
        std::vector<int16_t> out = mix(10);
        EXPECT_NEAR(out[8], 10000 * c.left, 1.0) << c.percent;
        EXPECT_NEAR(out[9], 10000 * c.right, 1.0) << c.percent;
        if (c.left == 0) {
            EXPECT_EQ(out[8], 0);
        }
        if (c.right == 0) {
            EXPECT_EQ(out[9], 0);
        }
        DSLstop(3);
    }
}

TEST_F(DSL, A22kSoundPlaysForItsOwnLengthOnThe44kDevice) {
    put("half.wav", WAVfile(1, 22050, 16, constant(1, 22050, {8000})));  // one second
    ASSERT_EQ(DSLloadTable(5, "Sound\\half.wav"), 1);
    DSLsetVolume(5, 100);
    ASSERT_EQ(DSLplay(5, 0), 1);
    std::vector<int16_t> out = mix(50000);
    int sounding = 0;
    for (int k = 0; k < 50000; k++)
        if (out[2 * k] != 0) sounding++;
    EXPECT_EQ(sounding, 44100);
    EXPECT_EQ(out[2 * 20000], 8000);  // between two equal frames the level is kept
    EXPECT_EQ(out[2 * 44100], 0);
    EXPECT_EQ(DSLgetPlayPos(5), -1);
}

TEST_F(DSL, EightBitAndManyChannelSoundsReachBothSides) {
    // 8-bit samples are unsigned around 128: 0xC0 is +0.5 of full scale.
    put("u8.wav", WAVriff({WAVchunk("fmt ", WAVfmtBody(1, 1, 44100, 8)), WAVchunk("data", SndBytes(100, 0xC0))}));
    // Four channels (front left, front right, back left, back right): each side is the
    // mean of its two.
    put("quad.wav", WAVfile(4, 44100, 16, constant(4, 100, {8000, -4000, 2000, -2000})));
    struct Case {
        const char* name;
        int left, right;
    } cases[] = {{"Sound\\u8.wav", 16384, 16384}, {"Sound\\quad.wav", 5000, -3000}};
    for (const Case& c : cases) {
        ASSERT_EQ(DSLloadTable(6, c.name), 1) << c.name;
        DSLsetVolume(6, 100);
        DSLplay(6, 0);
        std::vector<int16_t> out = mix(4);
        EXPECT_EQ(out[4], c.left) << c.name;
        EXPECT_EQ(out[5], c.right) << c.name;
    }
}

// Frame k of a ramp sound is (k, -k): the output shows which frame played.
SndBytes ramp(int frames) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; i++) {
        s.push_back((int16_t)i);
        s.push_back((int16_t)-i);
    }
    return WAVfile(2, 44100, 16, s);
}

TEST_F(DSL, StaticLoopsJumpBackSampleExactly) {
    put("ramp.wav", ramp(8000));
    struct Case {
        int32_t loopStart, loopEnd;
        uint32_t flags;
        int32_t jumpTo, at;  // after frame at - 1 comes frame jumpTo
    } cases[] = {
        {1000, 5000, 0, 1000, 5000},
        {1000, 5000, 1, 1000, 5000},  // looping or not, the loop end applies
        {-1, 5000, 0, 0, 5000},       // a negative start goes back to the start
        {1000, 9000, 0, 1000, 8000},  // a loop end past the sound is clamped to it
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DSLloadTable(2, "Sound\\ramp.wav"), 1);
        DSLChannel* ch = DSLgetChannel(2);
        ch->loopStart = c.loopStart;
        ch->loopEnd = c.loopEnd;
        DSLsetVolume(2, 100);
        ASSERT_EQ(DSLplay(2, c.flags), 1);
        if (c.loopEnd == 5000) {
            EXPECT_EQ(ch->loopNotifyOffset, 19996u);  // 16-bit stereo
        }
        std::vector<int16_t> out = mix(20000);
        const int len = c.at - c.jumpTo;
        for (int k = 0; k < 20000; k++) {
            int expect = k < c.at ? k : c.jumpTo + (k - c.at) % len;
            ASSERT_EQ(out[2 * k], expect) << "frame " << k << " loop " << c.loopStart << "," << c.loopEnd;
            ASSERT_EQ(out[2 * k + 1], -expect);
        }
        DSLstop(2);
    }
}

TEST_F(DSL, AnEndedOneShotReportsOnceAndPlaysAgain) {
    put("beep.wav", ramp(3000));
    ASSERT_EQ(DSLloadTable(31, "Sound\\beep.wav"), 1);
    DSLsetVolume(31, 100);
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(DSLplay(31, 0), 1);
        std::vector<int16_t> out = mix(4000);
        for (int k = 0; k < 3000; k++) ASSERT_EQ(out[2 * k], k) << "round " << round;
        for (int k = 3000; k < 4000; k++) ASSERT_EQ(out[2 * k], 0);
        // Ended: the play position is gone at once, the playing bit stays until asked.
        EXPECT_EQ(DSLgetPlayPos(31), -1);
        EXPECT_TRUE(DSLChannels[31].flags & kDSLplaying);
        uint32_t status = 0xFFFF;
        ASSERT_EQ(DSLgetStatus(31, &status), 1);
        EXPECT_EQ(status, 0u);
        EXPECT_FALSE(DSLChannels[31].flags & kDSLplaying);
    }
}

TEST_F(DSL, PlayingStatusPositionAndStop) {
    put("ramp.wav", ramp(8000));
    ASSERT_EQ(DSLloadTable(4, "Sound\\ramp.wav"), 1);
    EXPECT_EQ(DSLstop(4), 1);  // not playing: nothing to do
    DSLplay(4, 0);
    mix(1234);
    EXPECT_EQ(DSLgetPlayPos(4), 1234);
    uint32_t status = 0;
    ASSERT_EQ(DSLgetStatus(4, &status), 1);
    EXPECT_EQ(status, kDSLplaying);
    EXPECT_EQ(DSLgetLogicalPos(4), 1234);
    EXPECT_EQ(DSLstop(4), 1);
    EXPECT_EQ(DSLgetPlayPos(4), -1);
    DSLplay(4, 0);  // stopped means rewound
    EXPECT_EQ(mix(1)[0], 0);
}

TEST_F(DSL, ChannelNumbersAndTheLayerStateAreChecked) {
    put("ramp.wav", ramp(100));
    uint32_t status = 7;
    for (int32_t ch : {-1, 32, 1000, INT32_MIN}) {
        EXPECT_EQ(DSLgetChannel(ch), nullptr);
        EXPECT_EQ(DSLloadTable(ch, "Sound\\ramp.wav"), 0);
        EXPECT_EQ(DSLcreateBuffer(ch), 0);
        EXPECT_EQ(DSLwriteBuffer(ch, 0, "abcd", 4), 0u);
        EXPECT_EQ(DSLplay(ch, 1), 0);
        EXPECT_EQ(DSLstop(ch), 0);
        EXPECT_EQ(DSLgetStatus(ch, &status), 0);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(DSLgetPlayPos(ch), -1);
        EXPECT_EQ(DSLsetVolume(ch, 50), 0);
        EXPECT_EQ(DSLsetPan(ch, 50), 0);
        EXPECT_EQ(DSLgetLogicalPos(ch), -1);
        EXPECT_EQ(OGGopen(ch, "Sound\\x.ogg"), 0);
        EXPECT_EQ(OGGplay(ch, "x", 0, -1, 100, 100), 0);
        EXPECT_EQ(OGGstop(ch), 0);
        EXPECT_EQ(OGGclose(ch), 0);
        EXPECT_EQ(OGGgetPosition(ch), -1);
        EXPECT_EQ(OGGdecodeToChannel(ch), -1);
    }
    // An empty channel: no buffer to ask.
    EXPECT_EQ(DSLgetStatus(9, &status), 0);
    EXPECT_EQ(DSLplay(9, 0), 0);
    // A missing file leaves the channel without a buffer.
    EXPECT_EQ(DSLloadTable(9, "Sound\\missing.wav"), 0);
    EXPECT_EQ(DSLChannels[9].buffer, 0u);
    // The layer off: everything fails.
    DSLrelease();
    EXPECT_EQ(SoundAvailable, 0);
    EXPECT_EQ(DSLloadTable(0, "Sound\\ramp.wav"), 0);
    EXPECT_EQ(DSLstop(0), 0);
    EXPECT_EQ(DSLgetPlayPos(0), -1);
    EXPECT_EQ(DSLcreate(0, 0x800), 0);  // no window
    EXPECT_EQ(DSLcreate(1, 0x3), 0);    // not one capability bit
    EXPECT_EQ(DSLcreate(1, 0x800), 1);
}

TEST(DSLformat, CapabilityBitsChooseRateChannelsAndBits) {
    struct Case {
        uint32_t bit;
        bool ok;
        int rate, channels, bits;
    } cases[] = {
        {0x1, true, 11025, 1, 8},       {0x2, true, 11025, 2, 8},    {0x4, true, 11025, 1, 16},
        {0x8, true, 11025, 2, 16},      {0x10, true, 22050, 1, 8},   {0x800, true, 44100, 2, 16},
        {0x1000, true, 48000, 1, 8},    {0x80000, true, 96000, 2, 16}, {0, false, 0, 0, 0},
        {0x3, false, 0, 0, 0},          {0x100000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PLTaudioFormat f{};
        EXPECT_EQ(DSLformatFromBit(c.bit, &f), c.ok) << std::hex << c.bit;
        if (!c.ok) continue;
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.bits, c.bits);
    }
}

TEST(AudioCapture, AHeadlessRunHoldsFifteenMillisecondsOfSilencePerTick) {
    uint32_t ticks = 0;
    HarnessRun run;
    run.gameDir = KESTREL_BINARY_DIR "/games/tasks";
    run.frames = 40;
    run.afterFrame = [&](uint32_t) { ticks += (uint32_t)FrameClock.lastTicks; };
    HLaudioCapture(1);
    HARNrun(run);
    const std::vector<int16_t>& s = HLaudioSamples();
    ASSERT_GT(ticks, 5u);
    // 661.5 frames a tick at 44.1 kHz: the half frame is carried, never lost or doubled.
    EXPECT_EQ(s.size() / 2, (size_t)ticks * 15 * 44100 / 1000);
    for (int16_t v : s) ASSERT_EQ(v, 0);
    const std::string path = HARNtempDir() + "/run.wav";
    ASSERT_EQ(HLaudioWriteWav(path.c_str()), 1);
    Bytes file = FIXread(path);
    ASSERT_EQ(file.size(), 44 + s.size() * 2);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(file[22], 2);   // stereo
    EXPECT_EQ(file[34], 16);  // 16-bit
    EXPECT_EQ(file[24] | file[25] << 8 | file[26] << 16, 44100);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
