// The sound tests' set-up: the engine's tables fresh with the main window
// (HARNopenDisplay), the channel layer started and a fresh game folder; the sound
// commands' tests also start the Ogg layer.
#pragma once
#include "base/appstate.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "fixtures.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <string>

// The main window and the channel layer in a fresh game folder: what every test of
// sound through the device needs.
struct SoundDeviceTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        dir = FIXgameFolder();
        ASSERT_EQ(DSLcreate(AppState.mainWindow, 0x800), 1);
    }
    void TearDown() override { DSLrelease(); }
};

struct SndCmdTest : SoundDeviceTest {
    void SetUp() override {
        SoundDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(OGGinit(), 1);  // the Ogg layer also answers whether an Ogg file exists
    }
    void TearDown() override {
        OGGshutdown();
        SoundDeviceTest::TearDown();
    }
    // A file whose bytes do not matter (the search only asks whether it exists).
    void file(const char* rel) { FIXwrite(dir, rel, FIXbytes("x")); }
};
