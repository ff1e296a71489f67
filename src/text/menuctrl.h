// The configurable menu engine: 64 menus of 64 items held in fixed word records that
// scripts fill through MenuCtrl, and the per-tick run that hit-tests the items under
// the pointer, fires their triggers into item actions, animates their frames, moves
// the pointer along scripted paths and generates synthetic button input. None of it
// is saved with the game.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;

constexpr int32_t kMenuCount = 64;
constexpr int32_t kMenuCtrlItems = 64;
constexpr int32_t kMenuHeaderWords = 285;
constexpr int32_t kMenuItemWords = 499;

struct MenuItemRec {
    int32_t w[kMenuItemWords];
};
struct MenuRec {
    int32_t h[kMenuHeaderWords];
    MenuItemRec items[kMenuCtrlItems];
};
static_assert(sizeof(MenuItemRec) == 1996);
static_assert(sizeof(MenuRec) == 128884);
static_assert(offsetof(MenuRec, items) == 1140);
extern MenuRec MenuDef[kMenuCount];

// Header words.
enum : int32_t {
    MH_NUMBER = 0, MH_FREE = 1, MH_NAME = 2, MH_TEXT = 10, MH_FLAGS = 75, MH_STATUS = 81, MH_TASKCELL = 92,
    MH_TASKFILE = 93, MH_TASKLABEL = 157,
};
// Item words.
enum : int32_t {
    MI_NUMBER = 0, MI_KIND = 1, MI_NAME = 2, MI_TEXT = 10, MI_FLAGS = 74, MI_LINK = 75, MI_NAV = 76, MI_VALUES = 80,
    MI_EVENTS = 84, MI_HIT = 85, MI_PIXEL = 88, MI_PREVHIT = 89, MI_CELL = 109, MI_SURFACE = 110, MI_FRAMES = 111,
    MI_FRAME = 367, MI_FRAMETICK = 368, MI_HITMAP = 369, MI_HITFRAME = 370, MI_TRIGGERS = 371,
};

// The engine's copy of the tick's input (written by KeyReset too, unless it captures).
struct MenuInputSnapshot {
    uint8_t cur[352], down[352], up[352];
    uint32_t masks[9];  // held, pressed, released, fast, slow; mouse pressed, released, held, repeat
};
extern int32_t MenuCaptureFlag;  // the synthetic switch: the menus see only generated input
extern MenuInputSnapshot MenuSnapshot;
// Bit m: menu m was active, unfrozen and responsive after the last menu tick, so it was
// open before this tick's scripts ran and its triggers see the tick's own presses and
// releases, also those a button menu spent. Defining or zeroing a menu clears its bit.
extern uint64_t MenuOpenAtTickStart;
void MENUcopyInput(MenuInputSnapshot* view);  // the tick's input state into a view
enum : int32_t { MV_HELD = 0, MV_PRESSED = 1, MV_RELEASED = 2, MV_FAST = 3, MV_SLOW = 4 };

struct MenuPointerAnimRec {
    uint32_t mode;  // bits 0-15 the mode, 16-31 the finished flags
    int32_t timer, duration;
    int32_t startX, startY, targetX, targetY;
    int32_t x, y;  // the synthetic pointer position
};
extern MenuPointerAnimRec MenuPointerAnim;
extern int32_t MenuBlock;  // the engine owns the pointer
extern int32_t MenuLatchedX, MenuLatchedY;

constexpr int32_t kMenuGenerators = 16;
struct MenuInputGenRec {
    int32_t tick, step, steps, d[6];
    uint32_t value;
};
extern MenuInputGenRec MenuInputGen[kMenuGenerators];
extern uint32_t MenuGenEnable;  // bits 0-15 enabled, 16-31 finished

// The command's argument area, kept between calls.
struct MenuArgsRec {
    int32_t v[16];
    char text[2][1024];
};
extern MenuArgsRec MenuArgs;

int32_t MENUdispatch(int32_t menu, int32_t op, const int32_t* values, const char (*texts)[1024]);
// Runs one item action with the argument words args[0..avail-1] (later ones read 0);
// 1 when handled. count, when given, is increased by the argument words used.
int32_t MENUrunAction(int32_t menu, int32_t item, int32_t action, const int32_t* args, int32_t avail,
                      int32_t* count);
void MENUtick();
void MENUstartPointerAnim(uint32_t mode, int32_t x, int32_t y, int32_t d);
void MENUsetupGenerators(uint32_t enable, int32_t g, uint32_t value, int32_t steps, const int32_t* d);
bool MENUpointerIdle();
bool MENUgeneratorsIdle();
void MENUctrlReset();

void MenuCtrl(VmToken* t);
