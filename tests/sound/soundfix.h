// The sound tests' set-up: the headless backend with its audio device, the channel
// layer and the Ogg layer started, and a fresh game folder for the sound files.
#pragma once
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sndwriter.h"
#include "sound/dsl.h"
#include "sound/ogg.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PLTinit(HLbackend()));
        dir = FIXgameFolder();
        ASSERT_EQ(DSLcreate(1, 0x800), 1);
        ASSERT_EQ(OGGinit(), 1);
    }
    void TearDown() override {
        OGGshutdown();
        DSLrelease();
        PLTshutdown();
    }
    void put(const std::string& name, const SndBytes& bytes) { FIXwrite(dir, "Sound/" + name, bytes); }
    // Exactly n frames of 16-bit stereo from the mixer (no barrier: static buffers).
    static std::vector<int16_t> mix(int frames) {
        std::vector<int16_t> out((size_t)frames * 2);
        PLTmixRender(out.data(), frames, 2, 16);
        return out;
    }
    // n logic ticks through the headless device, returning what they rendered.
    static std::vector<int16_t> ticks(int n) {
        HLaudioCapture(1);
        for (int i = 0; i < n; i++) PLTaudioTick(15);
        std::vector<int16_t> s = HLaudioSamples();
        HLaudioCapture(0);
        return s;
    }
    std::string dir;
};
