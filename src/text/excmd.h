// The popup command menus: 16 menu definitions, each a base picture with up to 7
// buttons, opened, run and closed through one request queue. Scripts define them and
// queue requests with ExCmdCtrl, the window's close box queues through them, and each
// open menu queues requests of its own when a button is chosen or it is cancelled.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kExcMenus = 16;
constexpr int32_t kExcItems = 16;
constexpr int32_t kExcWords = 32;
constexpr int32_t kExcQueueSize = 16;
constexpr int32_t kExcButtons = 7;

// Request codes (bits 0-7; the menu in bits 8-15).
constexpr int32_t kExcClose = 0;
constexpr int32_t kExcOpen = 1;
constexpr int32_t kExcCloseFrom = 240;
constexpr int32_t kExcQuitWithVoice = 241;
constexpr int32_t kExcThumbnailJump = 242;
constexpr int32_t kExcQuit = 255;

// Header flag bits (item 0, word 0).
constexpr uint32_t kExcCentreHome = 1u << 12;
constexpr uint32_t kExcWarpHome = 1u << 13;
constexpr uint32_t kExcOnPress = 1u << 16;
constexpr uint32_t kExcOkSound = 1u << 20;
constexpr uint32_t kExcCancelSound = 1u << 21;
constexpr uint32_t kExcMoveSound = 1u << 22;
constexpr uint32_t kExcStopAfter = 1u << 24;
constexpr uint32_t kExcModal = 1u << 25;
constexpr uint32_t kExcBlockPointer = 1u << 26;
constexpr uint32_t kExcHideAbove = 1u << 27;
constexpr uint32_t kExcOpenBit = 1u << 30;
constexpr uint32_t kExcRuns = 1u << 31;

extern int32_t ExCmdDefs[kExcMenus][kExcItems][kExcWords];
extern uint32_t ExCmdQueue[kExcQueueSize];
extern int32_t ExCmdQueueCount;
extern int32_t ExitVoiceCharacter;  // the voice engine shut-down plays (code 241)
// Code 242 takes the page's thumbnail for the memory save through it (filled at
// start-up with the save layer's capture); unset, the jump goes on without a new one.
extern int32_t (*EXCcaptureThumbnailHook)();

// The one entry to the queue and the definitions (ops 0, 1, 2, 16-21). A request belongs
// to menu m when its menu byte is m; with m < 0 every request belongs.
int32_t EXCqueue(int32_t op, int32_t menu, int32_t n, const int32_t* data);
// Once per logic tick before the scripts: the queue, then every running menu. Bit 0: a
// modal menu ran.
int32_t EXCprocess();
void EXCreset();  // queue and definitions empty; the open menus forgotten

void ExCmdCtrl(VmToken* t);
