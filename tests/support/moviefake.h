// A movie layer for tests in place of FFmpeg: it opens whatever it is given (unless
// told to refuse), records what the player asks of each movie, and reports the video
// size, position and end that the test sets.
#pragma once
#include "platform/platform.h"

#include <string>
#include <vector>

struct FakeSource {
    std::string hostPath;  // empty for a memory source
    std::vector<uint8_t> bytes;  // what the source held when it was opened
    bool fromMemory = false;
    float rect[4] = {0, 0, 1, 1};
    float alpha = 1.0f;
};
struct FakeMovie {
    bool open = true;
    std::vector<FakeSource> sources;
    PLTrect window{};
    int visible = -1;  // -1: never set
    int32_t volume = 1, pan = 1;  // 1: never set
    int playing = 0, paused = 0, stops = 0, plays = 0;
    int64_t position = 0;
    std::vector<int64_t> seeks;
    int ended = 0;
};

// Puts the fake in place with no movies; the settings below to their defaults.
void MVFuse();
extern int MVFwidth, MVFheight;  // the video size every movie reports (320 x 240)
extern bool MVFrefuseOpen;       // open gives 0
extern bool MVFrefuseAdd;        // addSource gives 0
// The movie behind a handle (null when none), and all of them in the order opened.
FakeMovie* MVFget(PLTmovie m);
std::vector<FakeMovie>& MVFmovies();
int MVFopenCount();  // movies open now
