// The page state image: a complete snapshot of the engine taken at every page start
// that a save writes and a load restores. It copies other modules' records byte for
// byte, so every block keeps its offset; all words are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "calendar/event.h"
#include "effects/chip.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "graphics/picture.h"
#include "graphics/snapshot.h"
#include "input/cursor.h"
#include "vm/flow.h"
#include "sound/sndcmd.h"
#include "text/menu.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/pagewait.h"

struct VmToken;

constexpr int32_t kImageCells = 80;
constexpr int32_t kImageVars = 2000;

struct ImageCell {
    CellRec cell;  // next token as the offset from the code start, -1 none
    ExtPrmRec ext;
};
static_assert(sizeof(ImageCell) == 328);

struct SaveStateImage {
    CurrentMusicRec music;               // 0
    PicHistoryRec pictures;              // 28
    uint32_t cellList[kImageCells];      // 9628: cell + 1, 0 free
    ImageCell cells[kImageCells];        // 9948
    ChipSlot chip;                       // 36188: the lowest-numbered emitter, zeros none
    uint32_t historyEntries[10000];      // 36596
    uint8_t historyChoices[10000];       // 76596
    int32_t historyCount;                // 86596
    uint32_t pageStartOffset;            // 86600
    int32_t pageKind;                    // 86604
    int32_t currentPageId;               // 86608
    MsgWin windows[kMsgWinCount];        // 86612
    MsgHideRec hide;                     // 104660
    PlateParamsRec plates[2];            // 104936
    ButtonMenuBlock menu;                // 104984
    uint8_t cursor[kCursorBlockSize];    // 105516: name (32), mode, shown
    Rectangle restoreRect;               // 105556
    int32_t overlaysOff;                 // 105572
    int32_t modeWord;                    // 105576
    CallFrame stacks[kCallStacks][kCallDepth];  // 105580
    int32_t depths[kCallStacks];         // 164332
    int32_t vars[kImageVars];            // 164536
    EventQueueRec events;                // 172536
    MapUiListRec mapUi;                  // 174476
    int32_t snapshotSource;              // 177296
    uint8_t thumbnail[kThumbBytes];      // 177300
    uint8_t thumbnail2[kThumbBytes];     // 205524
};
static_assert(sizeof(SaveStateImage) == 233748);
static_assert(offsetof(SaveStateImage, music) == 0);
static_assert(offsetof(SaveStateImage, pictures) == 28);
static_assert(offsetof(SaveStateImage, pictures) + offsetof(PicHistoryRec, counts) == 348);
static_assert(offsetof(SaveStateImage, pictures) + offsetof(PicHistoryRec, fileIds) == 668);
static_assert(offsetof(SaveStateImage, pictures) + offsetof(PicHistoryRec, entries) == 1948);
static_assert(offsetof(SaveStateImage, cellList) == 9628);
static_assert(offsetof(SaveStateImage, cells) == 9948);
static_assert(offsetof(SaveStateImage, chip) == 36188);
static_assert(offsetof(SaveStateImage, historyEntries) == 36596);
static_assert(offsetof(SaveStateImage, historyChoices) == 76596);
static_assert(offsetof(SaveStateImage, historyCount) == 86596);
static_assert(offsetof(SaveStateImage, pageStartOffset) == 86600);
static_assert(offsetof(SaveStateImage, pageKind) == 86604);
static_assert(offsetof(SaveStateImage, currentPageId) == 86608);
static_assert(offsetof(SaveStateImage, windows) == 86612);
static_assert(offsetof(SaveStateImage, hide) == 104660);
static_assert(offsetof(SaveStateImage, hide) + offsetof(MsgHideRec, count) == 104916);
static_assert(offsetof(SaveStateImage, plates) == 104936);
static_assert(offsetof(SaveStateImage, menu) == 104984);
static_assert(offsetof(SaveStateImage, menu) + offsetof(ButtonMenuBlock, itemEnable) == 105112);
static_assert(offsetof(SaveStateImage, menu) + offsetof(ButtonMenuBlock, companion) == 105240);
static_assert(offsetof(SaveStateImage, menu) + offsetof(ButtonMenuBlock, companionCount) == 105368);
static_assert(offsetof(SaveStateImage, menu) + offsetof(ButtonMenuBlock, itemState) == 105372);
static_assert(offsetof(SaveStateImage, menu) + offsetof(ButtonMenuBlock, cancelRect) == 105500);
static_assert(offsetof(SaveStateImage, cursor) == 105516);
static_assert(offsetof(SaveStateImage, restoreRect) == 105556);
static_assert(offsetof(SaveStateImage, overlaysOff) == 105572);
static_assert(offsetof(SaveStateImage, modeWord) == 105576);
static_assert(offsetof(SaveStateImage, stacks) == 105580);
static_assert(offsetof(SaveStateImage, depths) == 164332);
static_assert(offsetof(SaveStateImage, vars) == 164536);
static_assert(offsetof(SaveStateImage, events) == 172536);
static_assert(offsetof(SaveStateImage, events) + offsetof(EventQueueRec, count) == 172856);
static_assert(offsetof(SaveStateImage, events) + offsetof(EventQueueRec, counter) == 172876);
static_assert(offsetof(SaveStateImage, events) + offsetof(EventQueueRec, remain) == 174156);
static_assert(offsetof(SaveStateImage, mapUi) == 174476);
static_assert(offsetof(SaveStateImage, mapUi) + offsetof(MapUiListRec, count) == 177292);
static_assert(offsetof(SaveStateImage, snapshotSource) == 177296);
static_assert(offsetof(SaveStateImage, thumbnail) == 177300);
static_assert(offsetof(SaveStateImage, thumbnail2) == 205524);

// The image of the page in progress.
extern SaveStateImage StateImage;

// The refresh at a page start (installed as the page start's capture hook): the whole
// image when attribute bits 0 and 16 are clear, the history blocks unless bit 16 is set.
void SAVcaptureState(uint32_t attributes);

// Checks every field a restore will use before anything is torn down; on failure
// *why says which.
bool SAVcheckImage(const SaveStateImage& image, std::string* why);
// Whether a restore would take the image: its fields check and every script it names
// loads (into the cache, where they stay).
bool PAGEimageLoads(const SaveStateImage& image);

// Restores the image: checked whole and every script it names loaded first, so that a
// bad image is refused (0) with the game unchanged. 1 restored; 0 also when a script
// stops loading part-way (what was restored stays).
int32_t PAGErestoreState(const SaveStateImage& image);

// Clears the music record (key, format, parameters); the music plays on.
void PAGEclearMusic();

void SAVresetStateImage();

// The area of the shown page a restore keeps in surface 997 (set only by a restore).
extern Rectangle StateRestoreRect;
// The most warm-up cycles a restored emitter runs (a bound added).
constexpr int32_t kWarmupMax = 10000;

void IMPlay(VmToken* t);
void IMStop(VmToken* t);
