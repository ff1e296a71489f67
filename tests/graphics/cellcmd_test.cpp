// Cell commands run from compiled script lines against one cell record: every case
// gives the record before, the fields the command must change, the dirty flag and
// the status; every other byte of the record must stay as it was.
#include "save/stateimage.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "graphics/cellcmd.h"
#include "graphics/surface.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The command strings in these tests spell this number out as 3, so the constant and the strings
// have to change together.
constexpr int32_t kCell = 3;

// One row of the table: before prepares the record, after edits a copy of the prepared record, and
// the command has to turn the first into the second. The dirty member overwrites the copy's flag
// last, so after need not set it.
struct CellCase {
    const char* line;                          // with the cell as 3
    std::function<void(CellRec&)> before;      // after CMake's defaults
    std::function<void(CellRec&)> after;       // the fields the command writes
    int32_t dirty;
    uint32_t status;
};

// The commands work on global tables, so each test or case starts here; otherwise cells, clips,
// variables or surfaces left by the previous one would change its result.
void freshTables() {
    CELLfreeAll();
    CELLresetClips();
    EXTprmReset();
    VARreset();
    SCRreset();
    DXGLfreeAll();
    SAVresetStateImage();
}

uint32_t runLine(const std::string& line, int32_t context = kMainContext) { return runCommands(line, context); }

// Compares the records as 32-bit words, so floats are matched by their bits and a NaN can equal
// itself. The word number locates the field: a posScale of 0.5 where 1.0 was wanted reads "word
// 10: 1056964608 != 1065353216".
std::string recordDiff(const CellRec& got, const CellRec& want) {
    std::string s;
    const int32_t* g = (const int32_t*)&got;
    const int32_t* w = (const int32_t*)&want;
    for (size_t i = 0; i < sizeof(CellRec) / 4; i++)
        if (g[i] != w[i]) s += " word " + std::to_string(i) + ": " + std::to_string(g[i]) + " != " + std::to_string(w[i]);
    return s;
}

void none(CellRec&) {}
// Prepares a visible cell. Several commands, such as CPos and CDrawMode, set the dirty flag just
// when the cell is shown, so their rows come with and without this.
void shown(CellRec& c) { c.shown = 1; }

// The expected scale has to match bit for bit, so it is divided in float and not in double or
// integers.
float f(int32_t num, int32_t den) { return (float)num / (float)den; }

TEST(CellCommands, CaseTable) {
    // Some rows need their arithmetic. CReduct with one argument is 16.16 fixed point, 32768 /
    // 65536 = 0.5; with two it is a quotient, 3 / 2 = 1.5. In CSrcC, 0x80000000 keeps a field as
    // it is. CSrcA with 2 frames sets waitTimer to 30, 15 a frame, and returns 0x201; if a timer
    // is already running, the command leaves the source alone. CExtDraw and COvl store their mode
    // plus one, COvl clearing it for 0. CWrk op 19 by zero gives 0, and 0x80000000 divided by -1
    // stays 0x80000000.
    const CellCase cases[] = {
        {"ChangeZ 3, 9", shown, [](CellRec& c) { c.posZ = 9; }, 0, 0},
        {"CUpdate 3", none, none, 1, 0},
        {"CShow 3, 1", none, [](CellRec& c) { c.shown = 1; }, 1, 0},
        {"CShow 3, 1", shown, none, 0, 0},
        {"CDrawMode 3, 4, 1", shown, [](CellRec& c) { c.drawFlags = 0x10007; }, 1, 0},
        {"CDrawMode 3, 2, 2", none, [](CellRec& c) { c.drawFlags = 0x10001; }, 0, 0},
        {"CDrawMode 3, 1, 3", none, [](CellRec& c) { c.drawFlags = 1; }, 0, 0},
        {"CDrawMode 3, 5", none, [](CellRec& c) { c.drawFlags = 5; }, 0, 0},
        {"CDrawMode 3, 7, 9", shown, none, 1, 0},  // an unknown op still marks a shown cell
        {"CPos 3", shown, none, 0, 0},
        {"CPos 3, 5, 6", [](CellRec& c) { c.shown = 1; c.posZ = 7; c.priority = 8; },
         [](CellRec& c) { c.posX = 5; c.posY = 6; }, 1, 0},
        {"CPos 3, 5, 6", none, [](CellRec& c) { c.posX = 5; c.posY = 6; }, 0, 0},
        {"CPos 3, 0, 0, 0, 0, 1, 2", shown, [](CellRec& c) { c.posScale = 0.5f; }, 1, 0},
        {"CPosZ 3, 1, 2, 3", [](CellRec& c) { c.shown = -1; },
         [](CellRec& c) { c.posX = 1; c.posY = 2; c.posZ = 3; }, 1, 0},
        {"CPosM 3, 0x11, 5", [](CellRec& c) { c.posX = 99; }, [](CellRec& c) { c.posX = 10; }, 0, 0},
        {"CPosM 3, 0xA0, 0, 4, 0, 0 - 2", [](CellRec& c) { c.shown = 1; c.posY = 1; c.priority = 3; },
         [](CellRec& c) { c.posY = 5; c.priority = 1; }, 1, 0},
        {"CPosM 3, 0, 0, 0, 0, 0, 3, 4", none, [](CellRec& c) { c.posScale = 0.75f; }, 0, 0},
        {"CDrawSurf 3, 1002", none, [](CellRec& c) { c.dstSurface = 1002; }, 1, 0},
        {"CDrawSurf 3, 1001", none, none, 0, 0},
        {"CGroup 3, 5, 6", none, [](CellRec& c) { c.groupMaskA = 5; c.groupMaskB = 6; }, 0, 0},
        {"CSurf 3, 12", none, [](CellRec& c) { c.srcSurface = 12; }, 1, 0},
        {"CSrc 3, 1, 2, 0, 0", [](CellRec& c) { c.srcW = 30; c.srcH = 40; },
         [](CellRec& c) { c.srcX = 1; c.srcY = 2; }, 1, 0},
        {"CSrc 3, 0, 0, 8, 9", none, [](CellRec& c) { c.srcW = 8; c.srcH = 9; }, 1, 0},
        {"CReduct 3, 32768", none, [](CellRec& c) { c.scaleX = c.scaleY = c.scaleZ = 0.5f; }, 1, 0},
        {"CReduct 3, 3, 2", none, [](CellRec& c) { c.scaleX = c.scaleY = c.scaleZ = 1.5f; }, 1, 0},
        {"CReductXY 3, 65536 * 2", none, [](CellRec& c) { c.scaleX = 2.0f; }, 1, 0},
        {"CReductXY 3, 1, 2, 3, 4", none,
         [](CellRec& c) { c.scaleX = f(1, 4); c.scaleY = f(2, 4); c.scaleZ = f(3, 4); }, 1, 0},
        {"CTone 3, 100", none, [](CellRec& c) { c.tone = 100; }, 1, 0},
        {"CTone 3, 300", none, [](CellRec& c) { c.tone = 211; c.toneColour = 0xFFFFFF; }, 1, 0},
        {"CToneC 3, 0x123456, 77", none, [](CellRec& c) { c.toneColour = 0x123456; c.tone = 77; }, 1, 0},
        {"CMove 3", shown, none, 0, 0},
        {"CAlpha 3, 128", none, [](CellRec& c) { c.opacity = 128; c.blendMode = 1; }, 1, 0},
        {"CAlphaM 3, 90, 2", none, [](CellRec& c) { c.opacity = 90; c.blendMode = 2; }, 1, 0},
        {"CAlphaM 3, 128, 0", [](CellRec& c) { c.opacity = 50; c.blendMode = 3; },
         [](CellRec& c) { c.opacity = 256; c.blendMode = 0; }, 1, 0},
        {"CCKey 3, 0xFF00FF", shown, [](CellRec& c) { c.colourKey = 0xFF00FF; }, 0, 0},
        {"CRedraw 3", none, none, 0, 0},
        {"CRedraw 3", shown, none, 1, 0},
        {"CSrcC 3, 0x80000000, 5, 0x80000000, 6, 7, 0x80000000",
         [](CellRec& c) { c.srcX = 1; c.srcW = 2; c.originY = 3; },
         [](CellRec& c) { c.srcY = 5; c.srcH = 6; c.originX = 7; }, 1, 0},
        {"CSrcA 3, 2, 4, 4, 8, 8", none,
         [](CellRec& c) { c.srcX = c.srcY = 4; c.srcW = c.srcH = 8; c.waitTimer = 30; }, 1, 0x201},
        {"CSrcA 3, 2, 4, 4, 8, 8", [](CellRec& c) { c.waitTimer = 15; }, [](CellRec& c) { c.waitTimer = 0; }, 0, 0},
        {"CSrcA 3, 0, 4, 4, 0, 0", none, [](CellRec& c) { c.srcX = c.srcY = 4; }, 1, 0},
        {"CSrcA 3, 0 - 1, 4, 4, 0, 0", [](CellRec& c) { c.waitTimer = 45; }, [](CellRec& c) { c.waitTimer = 0; },
         0, 0},
        {"CSrcAC 3, 1, 0x80000000, 2, 0x80000000, 0x80000000, 0x80000000, 9", none,
         [](CellRec& c) { c.srcY = 2; c.originY = 9; c.waitTimer = 15; }, 1, 0x201},
        {"CClip 3, 1, 2, 3, 4", none, [](CellRec& c) { c.clipIndex = 1; }, 0, 0},
        {"CExtDraw 3, 4", none, [](CellRec& c) { c.extMode = 5; c.extHandle = 1; }, 1, 0},
        {"COvl 3, 1, 0", none, [](CellRec& c) { c.overlayMode = 2; }, 0, 0},
        {"COvl 3, 2, 7", none, [](CellRec& c) { c.overlayMode = 3; c.overlayParent = 7; }, 0, 0},
        {"COvl 3, 0, 7", [](CellRec& c) { c.overlayMode = 3; }, [](CellRec& c) { c.overlayMode = 0; }, 0, 0},
        {"COvl 3, 5, 7", [](CellRec& c) { c.overlayMode = 2; }, none, 0, 0},
        {"CWrk 3, 1, 5", none, [](CellRec& c) { c.work[1] = 5; }, 0, 0},
        {"CWrk 3, 2, 0, 19", [](CellRec& c) { c.work[2] = 7; }, [](CellRec& c) { c.work[2] = 0; }, 0, 0},
        {"CWrk 3, 2, 0, 20", [](CellRec& c) { c.work[2] = 7; }, [](CellRec& c) { c.work[2] = 0; }, 0, 0},
        {"CWrk 3, 0, 0 - 1, 19", [](CellRec& c) { c.work[0] = (int32_t)0x80000000; }, none, 0, 0},
        {"CWrk 3, 4, 5", none, none, 0, 0},
        {"CAdjMsg 3, 10, 20", [](CellRec& c) { c.srcX = 15; c.srcY = 30; c.srcW = 4; c.srcH = 5; },
         [](CellRec& c) { c.srcX = 20; c.srcY = 40; c.srcW = 8; c.srcH = 10; }, 0, 0},
    };
    for (const CellCase& k : cases) {
        SCOPED_TRACE(k.line);
        freshTables();
        CellRec* c = CELLallocContext(kCell);
        ASSERT_NE(c, nullptr);
        k.before(*c);
        // Copied after the preparation, so the defaults and the prepared values both count as
        // fields that must survive the command.
        CellRec want = *c;
        k.after(want);
        want.dirty = k.dirty;
        EXPECT_EQ(runLine(k.line), k.status);
        // Looked up again, so that a command that dropped the record fails here instead of being
        // compared through an old pointer.
        c = CELLget(kCell);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(recordDiff(*c, want), "");
    }
}

// Cell 8 does not exist and cell 3 does, so the lines cover a missing target, a missing source and
// damage to a neighbour. Status 0 matters for the timed commands: with no record to hold the
// countdown they must not ask to wait.
TEST(CellCommands, MissingCellsAreLeftAlone) {
    const char* lines[] = {"CShow 8, 1", "CPos 8, 1, 2", "CSrcA 8, 3, 0, 0, 1, 1", "CCellA 8, 0, 3",
                           "CClip 8, 1, 1, 2, 2", "CExtDraw 8, 0", "CCopy 8, 3", "CCopy 3, 8", "CCopyReg 100, 8",
                           "CWrk 8, 0, 1", "CExtPrm 8, 0, 100, 255"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        freshTables();
        // A marker for the lines that name variable 100 as their destination. It is set after the
        // reset, and a read from the missing cell must not replace it, not even with 0.
        GlobalVars[100] = 77;
        CELLallocContext(kCell);
        const CellRec before = *CELLget(kCell);
        EXPECT_EQ(runLine(line), 0u);
        EXPECT_EQ(CELLget(8), nullptr);
        EXPECT_EQ(recordDiff(*CELLget(kCell), before), "");
        // An unused clip table counts 1, and the first CClip of the case table gets index 1. A
        // clip for a missing cell must not take up an entry.
        EXPECT_EQ(ClipTable.count, 1);
        EXPECT_EQ(GlobalVars[100], 77);
    }
}

// The command table gives CMove one argument in source; compiled images carry the
// offsets as further operands of the same token.
TEST(CellCommands, MoveByOffsetsFromCompiledImages) {
    constexpr uint16_t kCMove = 173;
    // The first four members are the input, the rest what cell 3 must hold afterwards. A hidden
    // cell moves without being marked dirty, a zero offset does not mark a shown one, and a move
    // of the missing cell 8 leaves cell 3 at 10, 10.
    struct {
        int32_t cell, dx, dy, shown;
        int32_t x, y, dirty;
    } cases[] = {{3, 4, -5, 1, 14, 5, 1}, {3, 1, 1, 0, 11, 11, 0}, {3, 0, 0, 1, 10, 10, 0}, {8, 1, 1, 1, 10, 10, 0}};
    for (const auto& k : cases) {
        freshTables();
        CellRec* c = CELLallocContext(kCell);
        c->posX = c->posY = 10;
        c->shown = k.shown;
        TokenAsm a;
        // The operands go in before the command, in source order, and the 3 tells the command how
        // many of them to take.
        a.integer(k.cell).integer(k.dx).integer(k.dy).cmd(kCMove, 3);
        const int32_t slot = loadImage("move", a.bytes());
        ASSERT_NE(slot, 0);
        runStraight(slot);
        EXPECT_EQ(c->posX, k.x);
        EXPECT_EQ(c->posY, k.y);
        EXPECT_EQ(c->dirty, k.dirty);
    }
}

// The same line is run again for each frame. The first run sets the timer to 30 and waits, the
// second takes it to 15 and waits, the third reaches 0 and lets the script go on.
TEST(CellCommands, TimedSourceWaitsItsFramesOnTheNamedCell) {
    freshTables();
    CELLallocContext(kCell);
    std::vector<uint32_t> statuses;
    // Context 7 has no record here, so a countdown kept on the running context instead of cell 3
    // would not give these statuses.
    for (int i = 0; i < 3; i++) statuses.push_back(runLine("CSrcA 3, 2, 1, 1, 5, 5", 7));  // run by another context
    EXPECT_EQ(statuses, (std::vector<uint32_t>{0x201, 0x201, 0}));
    EXPECT_EQ(CELLget(kCell)->waitTimer, 0);
    EXPECT_EQ(CELLget(kCell)->srcW, 5);
}

TEST(CellCommands, TimedCellFrame) {
    freshTables();
    ASSERT_EQ(DXGLcreateSurf(4, 64, 64, 0), 1);
    // The two frames differ in x and origin, so srcX 8 with originX 2 identifies frame 1. The zero
    // entry ends the table, which makes index 2 out of range.
    const CellFrame frames[] = {{0, 0, 8, 8, 1, 1}, {8, 0, 8, 8, 2, 2}, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(DXGLsetCellTable(4, frames, 1), 1);
    CellRec* c = CELLallocContext(kCell);
    c->srcSurface = 4;
    c->shown = 1;
    EXPECT_EQ(runLine("CCellA 3, 1, 1, 99"), 0x201u);
    EXPECT_EQ(c->srcX, 8);
    EXPECT_EQ(c->originX, 2);
    EXPECT_EQ(c->dirty, 1);
    // Frame 0 is asked for while the wait for frame 1 is still running, so the source stays at x
    // 8. The timer goes from 15 to 0 and the status no longer waits.
    EXPECT_EQ(runLine("CCellA 3, 0, 1"), 0u);  // the repeat run only counts down
    EXPECT_EQ(c->srcX, 8);
    EXPECT_EQ(runLine("CCell 3, 0"), 0u);
    EXPECT_EQ(c->srcX, 0);
    EXPECT_EQ(runLine("CCell 3, 2"), 0u);  // past the table: unchanged
    EXPECT_EQ(c->srcX, 0);
    EXPECT_EQ(runLine("CCellA 3, 5, 0 - 2"), 0u);  // a negative count does not wait
}

// The third argument hides with 0, shows with 1 and pops with -1; a 1 in the fourth pushes the
// present state first. A pop restores the state last pushed and lowers showDepth.
TEST(CellCommands, ShowGroupPushesAndPops) {
    freshTables();
    CellRec* a = CELLallocContext(1);
    CellRec* b = CELLallocContext(2);
    a->groupMaskA = 1;
    b->groupMaskA = 2;
    a->shown = 1;
    EXPECT_EQ(runLine("CShowGroup 0, 1, 0 - 1, 0"), 0u);  // nothing pushed: unchanged
    EXPECT_EQ(a->shown, 1);
    EXPECT_EQ(a->dirty, 0);
    runLine("CShowGroup 0, 1, 0, 1");  // hide group 1, remembering it was shown
    EXPECT_EQ(a->shown, 0);
    EXPECT_EQ(a->dirty, 1);
    EXPECT_EQ(a->showDepth, 1);
    EXPECT_EQ(b->shown, 0);
    EXPECT_EQ(b->showDepth, 0);
    // Cleared so that the next check proves the pop itself marks the cell.
    a->dirty = 0;
    runLine("CShowGroup 0, 1, 0 - 1, 0");
    EXPECT_EQ(a->shown, 1);
    EXPECT_EQ(a->dirty, 1);
    EXPECT_EQ(a->showDepth, 0);
    // The stack holds three states. The fourth run still shows the cell but has no room to
    // remember the state before it.
    for (int i = 0; i < 4; i++) runLine("CShowGroup 2, 0, 1, 1");  // the fourth push is dropped
    EXPECT_EQ(b->showDepth, 3);
    EXPECT_EQ(b->shown, 1);
    // A depth from a save outside the stack is read as its nearest end.
    b->showDepth = 1000;
    // Depth 1000 counts as 3, so the pop takes entry 2. With 0 stored there the cell, shown until
    // now, must become hidden and the depth 2.
    b->showStack[2] = 0;
    runLine("CShowGroup 1, 2, 0 - 1, 0");
    EXPECT_EQ(b->showDepth, 2);
    EXPECT_EQ(b->shown, 0);
    // A negative depth counts as 0: there is nothing to pop, and the corrected depth is written
    // back.
    b->showDepth = -5;
    runLine("CShowGroup 1, 2, 0 - 1, 0");
    EXPECT_EQ(b->showDepth, 0);
}

TEST(CellCommands, CopyCarriesTheDrawingFieldsOnly) {
    freshTables();
    CellRec* s = CELLallocContext(1);
    CellRec* d = CELLallocContext(2);
    s->posX = 11;
    s->reserved88 = 88;
    s->shown = 1;
    s->clipIndex = 4;
    s->tone = 12;
    s->work[3] = 33;
    s->reserved152 = 152;
    std::strcpy(s->scriptName, "task");
    s->waitTimer = 5;
    // A new record has a clear dirty flag, so the 1 here would be lost if the copy took the
    // source's flag.
    d->dirty = 1;
    // Acts during a page replay too.
    VmModeFlags = 0x800;
    // The replay needs both the mode bit and the running context named here. Nothing in this test
    // puts them back, so the tests after it depend on starting with freshTables.
    ReplayContext = kMainContext;
    runLine("CCopy 2, 1");
    EXPECT_EQ(d->posX, 11);
    EXPECT_EQ(d->reserved88, 88u);
    EXPECT_EQ(d->tone, 12);
    EXPECT_EQ(d->work[3], 33);
    EXPECT_EQ(d->reserved152, 152u);
    EXPECT_EQ(d->shown, 0);
    EXPECT_EQ(d->dirty, 1);
    EXPECT_EQ(d->clipIndex, 0);
    EXPECT_EQ(d->scriptName[0], 0);
    EXPECT_EQ(d->waitTimer, 0);
    runLine("CShow 2, 1");  // skipped during the replay
    EXPECT_EQ(d->shown, 0);
}

// The values set below are mostly their own word numbers. Words 0 to 22 go to variables 100 to
// 122; words 23 to 27 are left out, so word 28 lands in 123 and word 38 in 133. That makes 23 + 11
// = 34 words, and variable 134 stays 0.
TEST(CellCommands, CopyRegWritesThirtyFourWordsInRange) {
    freshTables();
    CellRec* c = CELLallocContext(1);
    c->dstSurface = 1001;
    c->reserved88 = 22;
    c->shown = 7;  // word 23, not copied
    c->tone = 28;
    c->reserved152 = 38;
    c->scaleX = 2.0f;
    runLine("CCopyReg 100, 1");
    EXPECT_EQ(GlobalVars[100], 1001);
    EXPECT_EQ(GlobalVars[122], 22);
    EXPECT_EQ(GlobalVars[123], 28);
    EXPECT_EQ(GlobalVars[133], 38);
    EXPECT_EQ(GlobalVars[134], 0);
    float scale;
    // The variable holds the float's bits, not a rounded number, so they are copied back into a
    // float. scaleX is word 17.
    std::memcpy(&scale, &GlobalVars[117], 4);
    EXPECT_EQ(scale, 2.0f);
    // Near the end of the variables only those that exist are written.
    runLine("CCopyReg 4990, 1");
    EXPECT_EQ(GlobalVars[4990], 1001);
    c->priority = 9;
    runLine("CCopyReg 4990, 1");
    EXPECT_EQ(GlobalVars[4999], 9);  // word 9
    // Words 0 to 9 would fall before the first variable and are dropped; word 10 is the first that
    // fits.
    runLine("CCopyReg 0 - 10, 1");
    EXPECT_EQ((uint32_t)GlobalVars[0], 0x3F800000u);  // word 10, posScale 1.0
}

// A context number of -1 means the running context, and 1500 reaches the main context's record.
// The lines with context 1501 or local word 64 are out of range and have no expectation of their
// own: the run just has to get past them.
TEST(CellCommands, WorkWordsOfContexts) {
    freshTables();
    CELLallocContext(kMainContext);
    CELLallocContext(5);
    runLine("CWrk 0 - 1, 0, 40", 5);  // the running context's own record
    EXPECT_EQ(CELLget(5)->work[0], 40);
    // Op 16 adds, here 6 to a word that is still 0.
    runLine("CWrk 1500, 3, 6, 16");
    EXPECT_EQ(CELLget(kMainContext)->work[3], 6);
    // For a read the third argument is no longer an operand but the variable that receives the
    // word.
    runLine("CWrk 5, 0, 200, 255");  // any other op reads the word
    EXPECT_EQ(GlobalVars[200], 40);
    runLine("CWrk 1501, 0, 1");
    runLine("CLWrk 0 - 1, 63, 9", 5);
    EXPECT_EQ(LocalVars[5][63], 9);
    runLine("CLWrk 5, 63, 0, 19");  // division by zero gives 0
    EXPECT_EQ(LocalVars[5][63], 0);
    runLine("CLWrk 5, 64, 1");
    runLine("CLWrk 1501, 0, 1");
    LocalVars[5][2] = 17;
    runLine("CLWrk 5, 2, 201, 99");
    EXPECT_EQ(GlobalVars[201], 17);
}

// Handle 0 means that no extended record is attached. Slot 2 is set to 40, raised by 2 with op 16
// and read into variable 300 with op 255, giving 42.
TEST(CellCommands, ExtendedDrawRecords) {
    freshTables();
    CellRec* c = CELLallocContext(kCell);
    runLine("CExtDraw 3, 0");
    ASSERT_NE(c->extHandle, 0u);
    runLine("CExtPrm 3, 2, 40");
    runLine("CExtPrm 3, 2, 2, 16");
    runLine("CExtPrm 3, 2, 300, 255");
    EXPECT_EQ(GlobalVars[300], 42);
    runLine("CExtPrm 3, 19, 301, 255");  // no such slot
    EXPECT_EQ(GlobalVars[301], 0);
    c->dirty = 0;
    // A mode of -1 detaches the record and clears handle and mode. The dirty flag was cleared just
    // before, so the 1 below comes from this line.
    runLine("CExtDraw 3, 0 - 1");
    EXPECT_EQ(c->extHandle, 0u);
    EXPECT_EQ(c->extMode, 0);
    EXPECT_EQ(c->dirty, 1);
}

// The quotient is taken in floating point: 1 / 0 gives infinity and 0 / 0 a NaN, where an integer
// division could stop the program.
TEST(CellCommands, ReductionByZeroNeverTraps) {
    freshTables();
    CellRec* c = CELLallocContext(kCell);
    runLine("CReduct 3, 1, 0");
    EXPECT_TRUE(std::isinf(c->scaleX));
    runLine("CReduct 3, 0, 0");
    EXPECT_TRUE(std::isnan(c->scaleY));
    runLine("CReductXY 3");  // the current scales (not a number) as defaults
    EXPECT_EQ(c->dirty, 1);
}

// The command creates the cell itself. Its arguments after the cell are the surface, the source
// rectangle 1, 2, 30, 40 and the position 5, 6, 7. Surface 4 does not exist here, so the number is
// stored without needing a surface.
TEST(CellCommands, MakeZMakesAHiddenCellWithoutPriority) {
    freshTables();
    runLine("CMakeZ 3, 4, 1, 2, 30, 40, 5, 6, 7");
    const CellRec* c = CELLget(kCell);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->srcSurface, 4);
    EXPECT_EQ(c->srcW, 30);
    EXPECT_EQ(c->posZ, 7);
    EXPECT_EQ(c->priority, 0);
    EXPECT_EQ(c->shown, 0);
    EXPECT_EQ(c->opacity, 256);
}

}  // namespace
