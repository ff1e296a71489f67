// The button menus: a script names up to 32 of its cells as the highlight cells of menu
// items and runs Menu (or its twin SMenu), which lights the item under the pointer,
// steps between items with the direction keys and ends when an item is decided or the
// menu is cancelled. Menu also follows the message windows' hide and show requests and
// ignores clicks over the message-window buttons; its set travels with saved states.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

struct VmToken;

constexpr int32_t kMenuItems = 32;
constexpr int32_t kMenuCompanionMax = 16;

// Item state bits.
constexpr uint32_t kItemDefined = 1u << 31;
constexpr uint32_t kItemDisabled = 1u << 30;
constexpr uint32_t kItemAlwaysLit = 1u << 27;
constexpr uint32_t kItemNeverLit = 1u << 26;
constexpr uint32_t kItemHovered = 0x2000;
constexpr uint32_t kItemLit = 0x0800;
constexpr uint32_t kItemUnlit = 0x0400;

// The part of a set that a saved state holds, in the state image's order.
struct ButtonMenuBlock {
    int32_t itemCell[kMenuItems];
    int32_t itemEnable[kMenuItems];  // 0: the item takes no part
    int32_t companion[kMenuItems];   // entries 0..companionCount-1 in use
    int32_t companionCount;          // 0..16
    uint32_t itemState[kMenuItems];
    Rectangle cancelRect;  // Menu's own; SMenu's stays zero
};
static_assert(sizeof(ButtonMenuBlock) == 532);
static_assert(offsetof(ButtonMenuBlock, itemCell) == 0);
static_assert(offsetof(ButtonMenuBlock, itemEnable) == 128);
static_assert(offsetof(ButtonMenuBlock, companion) == 256);
static_assert(offsetof(ButtonMenuBlock, companionCount) == 384);
static_assert(offsetof(ButtonMenuBlock, itemState) == 388);
static_assert(offsetof(ButtonMenuBlock, cancelRect) == 516);
constexpr int32_t kMenuImageOffset = 104984;  // where the state image keeps Menu's block

struct ButtonMenuSet {
    ButtonMenuBlock b;
    int32_t started;    // the companion cells were flagged for this run
    int32_t candidate;  // item under the pointer at the last decide press (255 none), -1 no press
    uint32_t waitTick;  // INPtickCount of the last tick it asked to be run again
};
extern ButtonMenuSet MenuSet;   // Menu's
extern ButtonMenuSet SMenuSet;  // SMenu's

// Menu flags.
constexpr int32_t kMenuMoveSound = 0x0001;
constexpr int32_t kMenuOkSound = 0x0002;
constexpr int32_t kMenuCancelKey = 0x0004;
constexpr int32_t kMenuCancelKeySound = 0x0008;
constexpr int32_t kMenuCancelOutside = 0x0010;
constexpr int32_t kMenuCancelOutsideSound = 0x0020;
constexpr int32_t kMenuCancelMiss = 0x0040;
constexpr int32_t kMenuCancelMissSound = 0x0080;
constexpr int32_t kMenuPoll = 0x8000;

// The virtual-button masks the menus and widgets read.
constexpr uint32_t kDecideButtons = 0xC010;
constexpr uint32_t kDecideButton = 0x10;
constexpr uint32_t kCancelButton = 0x20;
constexpr uint32_t kPreviousButtons = 0x40000005;
constexpr uint32_t kNextButtons = 0x8000000A;

// Whether (x, y) lies on a cell's picture: posX - originX <= x < that + srcW, likewise y.
bool MENUcellHit(int32_t cell, int32_t x, int32_t y);
// The menu sounds: "SEcmove" on channel 31 from its loaded buffer, "SEok" and
// "SEcancel" from their files on channel 30.
void MENUplayMove();
void MENUplayOk();
void MENUplayCancel();

void MENUsaveBlock(ButtonMenuBlock* out);
void MENUrestoreBlock(const ButtonMenuBlock& in);
void MENUreset();  // both sets empty, candidate -1

void MenuInit(VmToken* t);
void SetMenu(VmToken* t);
void Menu(VmToken* t);
void MenuCSet(VmToken* t);
void MenuCReset(VmToken* t);
void MenuStsGet(VmToken* t);
void MenuStsSet(VmToken* t);
void SetMenuRect(VmToken* t);
void SMenuInit(VmToken* t);
void SetSMenu(VmToken* t);
void SMenu(VmToken* t);
void SMenuCSet(VmToken* t);
void SMenuCReset(VmToken* t);
void SMenuStsGet(VmToken* t);
void SMenuStsSet(VmToken* t);
