// The sound commands' tests' set-up: the engine's tables fresh with the main window
// (HARNopenDisplay), the channel and Ogg layers started, and a fresh game folder.
#pragma once
#include "app/appstate.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "fixtures.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <string>

struct SndCmdTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        dir = FIXgameFolder();
        ASSERT_EQ(DSLcreate(AppState.mainWindow, 0x800), 1);
        ASSERT_EQ(OGGinit(), 1);  // the Ogg layer also answers whether an Ogg file exists
    }
    void TearDown() override {
        OGGshutdown();
        DSLrelease();
    }
    // A file whose bytes do not matter (the search only asks whether it exists).
    void file(const char* rel) { FIXwrite(dir, rel, FIXbytes("x")); }
};
