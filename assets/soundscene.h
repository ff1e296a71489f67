// The sounds of the sound fixture game and the demo: pure tones that loop without a
// click, and the files written from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// frames of a sine of hz at amplitude (full scale 32767), the same in each channel.
std::vector<int16_t> SNDSCENEsine(int rate, int channels, double hz, int frames, int amplitude);
// The fixture game's Sound\SEbeep.WAV (0.1 s of 882 Hz, 22050 Hz mono) and
// Sound\bgmloop.ogg (441 Hz, 44100 Hz stereo, 26050 frames: half a period past a
// whole number, so only the loop points 4400-22000 loop it without a click).
void SNDSCENEwriteFixture(const std::string& gameDir);
// The demo's Sound\bgm.ogg (a tune of four notes that loops) and Sound\SEpop.WAV.
void SNDSCENEwriteDemo(const std::string& gameDir);
