// The message system's key masks and its hide record: which virtual buttons complete
// text, advance pages and stop skip and auto mode, and the cells hidden with the message
// windows and the cursor-hide word. The message commands (text/msgcmd) set them; the
// button filter and the cursor read them, so they live with the input state.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 text completion, 1 page advance, 2 skip key, 3 skip group, 4 auto key, 5 auto group.
extern uint32_t MsgKeyMasks[6];
extern uint32_t MsgKeyEnable;

// The hide list and request words, saved with each page state in this layout.
struct HideEntry {
    int32_t cell;
    int32_t mode;  // 0 hidden at the show, 1 shown, else its visibility before the hide
};
struct MsgHideRec {
    HideEntry list[32];
    int32_t count;
    int32_t hideRequest;  // 1 hide and save visibility, 2 hide only
    int32_t showRequest;  // 1 show and restore visibility, 2 show only
    uint32_t hiddenState;  // 0 shown, else the request that hid them
    uint32_t cursorHide;   // bits 0-7 the cursor, 8-15 the wait icon, 16-23 hold the page wait
};
static_assert(sizeof(HideEntry) == 8);
static_assert(sizeof(MsgHideRec) == 276);
static_assert(offsetof(MsgHideRec, count) == 256);
static_assert(offsetof(MsgHideRec, hideRequest) == 260);
static_assert(offsetof(MsgHideRec, showRequest) == 264);
static_assert(offsetof(MsgHideRec, hiddenState) == 268);
static_assert(offsetof(MsgHideRec, cursorHide) == 272);
constexpr int32_t kHideListMax = 32;
extern MsgHideRec MsgHide;
extern uint32_t& HiddenState;
extern uint32_t& CursorHide;
