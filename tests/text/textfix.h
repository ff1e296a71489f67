// A message window for the text statement tests: a started game whose script is given,
// cell 5 showing surface 3 as window id 5, and the recording fonts counting glyphs.
#pragma once
#include "input/buttons.h"
#include "app/entry.h"
#include "fontrec.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "platform/text.h"
#include "script/vars.h"
#include "scripts.h"
#include "text/font.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/render.h"
#include "save/global.h"
#include "save/history.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "save/stateimage.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

constexpr int32_t kWinCell = 5, kWinSurf = 3;

class TextWindow : public ::testing::Test {
protected:
    // Starts the script and puts up the window; the script's first tick runs in tick().
    void start(const std::string& source) {
        ASSERT_TRUE(startSource(source));
        FNTrelease();
        rec.reset();
        rec = std::make_unique<RecordingFonts>();
        RecordingFonts::addFace(SJISfromUtf8("ＭＳ ゴシック").c_str());
        FNTsetup();
        ASSERT_EQ(DXGLcreateSurf(kWinSurf, 400, 200, 0), 1);
        DXGLfillRect(kWinSurf, nullptr, kTextKeyColour);
        cell = CELLallocContext(kWinCell);
        cell->srcSurface = kWinSurf;
        cell->srcW = 400;
        cell->srcH = 200;
        cell->colourKey = kTextKeyColour;
        win = &MsgWinTable[0];
        win->id = kWinCell;
        win->font = win->defFont = 9;
        win->advance = win->defAdvance = 12;
        win->lineH = win->defLineH = 16;
        win->colour = win->defColour = 15;
        win->backColour = win->defBackColour = -1;
        win->rubyFont = win->defRubyFont = 3;
        win->rubyAdvance = win->defRubyAdvance = 8;
        win->rubyLineH = win->defRubyLineH = 10;
        RecordingFonts::draws.clear();
    }
    void TearDown() override {
        FNTrelease();
        rec.reset();
        CELLfreeAll();
        DXGLfreeAll();
        APPresetAll();  // no mode, replay or option leaks into the next test
    }
    // One logic tick with these buttons in the slow-repeat and held masks; the number
    // of glyphs it drew.
    size_t tick(uint32_t slow = 0, uint32_t held = 0) {
        const size_t before = RecordingFonts::draws.size();
        InputState.cur = InputMasks{held, 0, 0, 0, slow};
        runTicks(1);
        return RecordingFonts::draws.size() - before;
    }
    std::string drawn() const {
        std::string s;
        for (const DrawCall& d : RecordingFonts::draws) s += d.ch;
        return s;
    }
    std::unique_ptr<RecordingFonts> rec;
    CellRec* cell = nullptr;
    MsgWin* win = nullptr;
};
