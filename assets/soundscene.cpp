/*
 * Synthesises short sounds as 16-bit samples in memory, encodes them as WAV or Ogg and stores them
 * in the game directory's Sound folder. The steady tones, mono or stereo, come from one sine
 * generator; the falling pop is computed in place.
 */
#include "soundscene.h"
#include "picwriter.h"
#include "sndwriter.h"

#include <cmath>

std::vector<int16_t> SNDSCENEsine(int rate, int channels, double hz, int frames, int amplitude) {
    std::vector<int16_t> s((size_t)frames * channels);
    for (int i = 0; i < frames; i++) {
        // The phase comes from i, not a running sum, so rounding errors don't build up. Amplitude
        // must stay within 32767 or the cast to 16 bits wraps.
        const auto v = (int16_t)std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; c++) s[(size_t)i * channels + c] = v;
    }
    return s;
}

void SNDSCENEwriteFixture(const std::string& gameDir) {
    PICputFile(gameDir, "Sound", "SEbeep.WAV", WAVfile(1, 22050, 16, SNDSCENEsine(22050, 1, 882, 2205, 12000)));
    PICputFile(gameDir, "Sound", "bgmloop.ogg", OGGfile(2, 44100, SNDSCENEsine(44100, 2, 441, 26050, 10000), 0.6f));
}

void SNDSCENEwriteDemo(const std::string& gameDir) {
    // Four notes, each a whole number of periods long (25200 frames holds periods of
    // 100, 80, 70 and 90 frames), so that the tune loops without a click.
    const double notes[4] = {441.0, 551.25, 630.0, 490.0};
    std::vector<int16_t> tune;
    for (double hz : notes) {
        const std::vector<int16_t> n = SNDSCENEsine(44100, 2, hz, 25200, 6000);
        tune.insert(tune.end(), n.begin(), n.end());
    }
    PICputFile(gameDir, "Sound", "bgm.ogg", OGGfile(2, 44100, tune));
    // A short falling pop.
    std::vector<int16_t> pop(4410);
    for (size_t i = 0; i < pop.size(); i++) {
        const double t = (double)i / 22050, env = 1.0 - (double)i / pop.size();
        // Frequency is the derivative of the phase, 1200 - 6000t: it falls from 1200 Hz to 0 at t
        // = 0.2, where the 4410 frames end.
        pop[i] = (int16_t)std::lround(12000 * env * std::sin(2 * M_PI * (1200 - 3000 * t) * t));
    }
    PICputFile(gameDir, "Sound", "SEpop.WAV", WAVfile(1, 22050, 16, pop));
}
