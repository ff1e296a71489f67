// The page tags: the page wait `\p` with its wait icon and the hide and show requests it
// carries out, the clears `\e`, `\eh` and `\ea` that return the pen and styles to the
// window's defaults (with the speaker's name plate when the page kind asks for it), the
// delay switches `\w` and `\r`, and the timed waits `\t` and `\tk`.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;
struct MsgWin;

// The name-plate state shared by the clear, the new line and the face tag (PlateState
// lives with the page system).
extern int32_t FaceChar, FaceNum;  // the arguments of the last \Face
extern int32_t PageKind;           // set by \PageKind
constexpr int32_t kPageKinds = 16;
extern uint32_t PageKindFlags[kPageKinds];  // by page kind, set by \FaceMode
// Entry 0 is used in replays, entry 1 otherwise; saved verbatim with the state.
struct PlateParamsRec {
    int32_t x, y, nameSelector, colour, indentX, indentY;
};
static_assert(sizeof(PlateParamsRec) == 24);
static_assert(offsetof(PlateParamsRec, indentY) == 20);
extern PlateParamsRec PlateParams[2];
static_assert(sizeof(PlateParams) == 48);

// The page kind's flags (a kind outside 0-15 has none).
uint32_t MSWpageKindFlags(int32_t kind);

// The wait icon's place from the window's placement word: bits 0-2 for x (0: the dx
// offset is dropped, 1: the pen x / s is added, 2: the window cell's x), bits 8-10 for
// y; and its kind from the current page's attributes. Used by \p.
void MSWplaceWaitIcon(MsgWin* w, int32_t s);
// The same for the page end (IPageEnd), which reads the placement bits the other way
// round: bit 0 adds the dx offset, bit 1 drops the pen x / s, bit 2 the window cell's x.
void MSWplacePageEndIcon(MsgWin* w, int32_t s);

// The name plate at a clear (newLine false) or at a new line, when the page kind asks.
void MSWplateStep(bool newLine, int32_t s);

// The hide and show requests and the hold of a page wait (shared by \p and the page
// end): true when the wait holds for this tick (status set).
bool MSWhideShowHold(MsgWin* w);

void TagPageWait(VmToken* t);  // \p
void TagClear(VmToken* t);     // \e and \eh
void TagClearAll(VmToken* t);  // \ea
void TagNoWait(VmToken* t);    // \w
void TagWait(VmToken* t);      // \r
void TagTimedWait(VmToken* t);     // \t
void TagTimedWaitKey(VmToken* t);  // \tk

void MSWresetPlates();  // start values
