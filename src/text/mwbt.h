// The message-window buttons: small buttons around the message window (backlog, skip,
// auto, save). Each has a picture cell, a first frame and a colour-coded hit-map cell;
// MWBTUpdate, run every tick from a cell task, finds the button under the pointer, shows
// each button's frame for its state and hover, and publishes the hovered buttons in
// variable 94, which the button menus read so that a click there chooses no item.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kMwbtButtons = 32;

struct MwbtButton {
    int32_t cell, frameBase, region;
};
extern MwbtButton MwbtTable[kMwbtButtons];

// The state of button b from variables 90, 96, 97 and 98: 3, 2, 1 enabled, 0.
int32_t MWBTstate(int32_t b);
void MWBTreset();

void MWBTSet(VmToken* t);
void MWBTUpdate(VmToken* t);
