// The sound fixture game and the demo, run headless by the executable with their sound
// written to a file: when each sound starts, how long it lasts, its pitch, and music
// that loops between its loop points without a gap or a click.
#include "base/checked.h"
#include "fixtures.h"
#include "harness.h"
#include "picwriter.h"
#include "scenepics.h"
#include "sndwriter.h"
#include "soundscene.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The rendered sound: 16-bit stereo frames at rate.
struct Rendered {
    uint32_t rate = 0;
    std::vector<int16_t> left;
};

Rendered readWav(const std::string& path) {
    Rendered r;
    const Bytes b = FIXread(path);
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return r;
    // Walk the chunks for the format and the data.
    size_t at = 12;
    uint16_t channels = 0;
    while (at + 8 <= b.size()) {
        const uint32_t size = RDu32(&b[at + 4]);
        const size_t body = at + 8;
        if (body + size > b.size()) break;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16) {
            channels = RDu16(&b[body + 2]);
            r.rate = RDu32(&b[body + 4]);
        } else if (!std::memcmp(&b[at], "data", 4) && channels) {
            for (size_t i = 0; i + 2 * channels <= size; i += 2 * channels)
                r.left.push_back((int16_t)RDu16(&b[body + i]));
        }
        at = body + size;
    }
    return r;
}

// Runs the executable headless for frames frames (with the input lines, if any) and
// reads the sound it wrote.
Rendered runGame(const std::string& gameDir, int frames, const std::string& input = "") {
    const std::string tmp = HARNtempDir();
    const std::string wav = tmp + "/out.wav";
    std::string options = " --audio " + wav;
    if (!input.empty()) {
        FIXwrite(tmp, "input.txt", Bytes(input.begin(), input.end()));
        options += " --input " + tmp + "/input.txt";
    }
    const std::string cmd = "XDG_RUNTIME_DIR=" + tmp + " " KESTREL_BINARY_DIR "/kestrel --headless --frames " +
                            std::to_string(frames) + options + " " + gameDir + " 2>" + tmp + "/err";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return readWav(wav);
}

size_t firstLoud(const std::vector<int16_t>& s, size_t from, int threshold) {
    for (size_t i = from; i < s.size(); i++)
        if (std::abs(s[i]) > threshold) return i;
    return s.size();
}

// Sign changes from positive to not positive: whole periods.
double frequency(const std::vector<int16_t>& s, size_t from, size_t to, uint32_t rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; i++) {
        if (s[i - 1] > 0 && s[i] <= 0) {
            if (!crossings) first = i;
            last = i;
            crossings++;
        }
    }
    if (crossings < 2) return 0;
    return (double)(crossings - 1) * rate / (double)(last - first);
}

constexpr double kTickMs = 15.0;

TEST(SoundGame, EffectStartsInItsTickAndMusicLoopsSeamlessly) {
    // The effect: 0.1 s of 882 Hz at 22050 Hz mono; the music: 441 Hz at 44100 Hz
    // stereo, 26050 frames, looped from 4400 to 22000 (176 whole periods).
    const std::string dir = HARNtempDir();
    ASSERT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/sound", dir));
    SNDSCENEwriteFixture(dir);
    const Rendered r = runGame(dir, 200);
    ASSERT_EQ(r.rate, 44100u);
    const double perTick = r.rate * kTickMs / 1000;  // 661.5 frames
    const std::vector<int16_t>& s = r.left;
    ASSERT_GT(s.size(), (size_t)(150 * perTick));

    // The effect sounds from inside tick 10, the tick of PcmPlay, for 0.1 s at 882 Hz.
    const size_t effect = firstLoud(s, 0, 300);
    EXPECT_GE(effect, (size_t)(10 * perTick));
    EXPECT_LT(effect, (size_t)(11 * perTick));
    size_t effectEnd = effect;
    for (size_t i = effect; i < (size_t)(20 * perTick); i++)
        if (std::abs(s[i]) > 300) effectEnd = i;
    EXPECT_NEAR((double)(effectEnd - effect), 4410.0, 60.0);
    EXPECT_NEAR(frequency(s, effect, effectEnd, r.rate), 882.0, 3.0);

    // The music from tick 20 on: 441 Hz without a silent stretch or a jump, well past
    // the end of the file (26050 frames) and so through several loop points.
    const size_t music = firstLoud(s, (size_t)(20 * perTick), 300);
    ASSERT_LT(music, (size_t)(22 * perTick));
    const size_t end = s.size() - 200;
    ASSERT_GT(end, music + 22000 + 3 * 17600);
    int quietWindows = 0;
    for (size_t w = music + 200; w + 100 < end; w += 100) {
        int peak = 0;
        for (size_t i = w; i < w + 100; i++) peak = std::max(peak, std::abs((int)s[i]));
        quietWindows += peak < 8000;
    }
    EXPECT_EQ(quietWindows, 0);
    // A sine of amplitude A moves at most 2 pi f A / rate per frame (628 here); a seam
    // at a loop point would jump much further.
    int maxStep = 0;
    size_t at = 0;
    for (size_t i = music + 200; i < end; i++) {
        const int step = std::abs(s[i] - s[i - 1]);
        if (step > maxStep) maxStep = step, at = i;
    }
    EXPECT_LT(maxStep, 800) << "at frame " << at - music << " of the music";
    EXPECT_NEAR(frequency(s, music + 200, end, r.rate), 441.0, 1.0);
}

// A spoken line and a menu's click: the voice slot's channel and the character's voice
// flag set by the game, the decide sound asked for by the menu's flags. The voice
// (441 Hz, 0.2 s) sounds from tick 10, the tick its text tag runs; "SEok" (1323 Hz)
// from the tick of the click's release at frame 102, which is tick 102 (clicks in the
// start-up's quiet second, ticks 1 to 66, reach no menu).
TEST(SoundGame, VoiceAndMenuClickSoundInTheirTicks) {
    const std::string dir = HARNtempDir();
    ASSERT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/voice", dir));
    PICputFile(dir, "Sound", "01_00001.WAV", WAVfile(1, 22050, 16, SNDSCENEsine(22050, 1, 441, 4410, 12000)));
    PICputFile(dir, "Sound", "SEok.WAV", WAVfile(1, 22050, 16, SNDSCENEsine(22050, 1, 1323, 2205, 12000)));
    const Rendered r = runGame(dir, 120, "100 move 400 425\n101 button down left\n102 button up left\n");
    ASSERT_EQ(r.rate, 44100u);
    const double perTick = r.rate * kTickMs / 1000;
    const std::vector<int16_t>& s = r.left;
    ASSERT_EQ(s.size(), (size_t)std::lround(120 * perTick));
    const size_t voice = firstLoud(s, 0, 300);
    EXPECT_GE(voice, (size_t)(9 * perTick));
    EXPECT_LT(voice, (size_t)(10 * perTick));
    EXPECT_NEAR(frequency(s, voice, voice + 8000, r.rate), 441.0, 3.0);
    const size_t click = firstLoud(s, voice + 9000, 300);
    EXPECT_GE(click, (size_t)(101 * perTick));
    EXPECT_LT(click, (size_t)(102 * perTick));
    EXPECT_NEAR(frequency(s, click, click + 4000, r.rate), 1323.0, 5.0);
}

TEST(SoundGame, DemoPlaysItsTitleMusic) {
    const Rendered r = runGame(KESTREL_BINARY_DIR "/demo", 160);
    ASSERT_EQ(r.rate, 44100u);
    const double perTick = r.rate * kTickMs / 1000;
    const std::vector<int16_t>& s = r.left;
    ASSERT_GT(s.size(), (size_t)(150 * perTick));
    // The title's music starts in the first tick and goes on to the end.
    EXPECT_LT(firstLoud(s, 0, 300), (size_t)perTick);
    EXPECT_LT(firstLoud(s, s.size() - (size_t)(10 * perTick), 300), s.size());
}

}  // namespace
