// The 32 message-window records: a window's text, names, ruby and page-wait icon are
// described by one 564-byte record, copied verbatim into every saved state (so every
// field keeps its byte offset); the current window of the running command; the text
// size and smoothing state; TSet.
#pragma once
#include <cstddef>
#include <cstdint>
#include "graphics/fill.h"

struct VmToken;
struct CellRec;

struct MsgWin {
    int32_t id;               // 0
    int32_t defFont;          // 4
    int32_t defFontW;         // 8
    int32_t defFontH;         // 12
    int32_t defAdvance;       // 16
    int32_t defLineH;         // 20
    int32_t defRubyFont;      // 24
    int32_t defRubyFontW;     // 28
    int32_t defRubyFontH;     // 32
    int32_t defRubyAdvance;   // 36
    int32_t defRubyLineH;     // 40
    int32_t extra0;           // 44
    int32_t extra1;           // 48
    int32_t extra2;           // 52
    int32_t defColour;        // 56
    int32_t defBackColour;    // 60
    int32_t defShadowColour;  // 64
    int32_t defExtraColour3;  // 68
    int32_t defExtraColour4;  // 72
    int32_t defOutlineFirst;  // 76
    int32_t defOutlineLast;   // 80
    int32_t defRubyColour;    // 84
    int32_t defRubyBackColour;// 88
    int32_t defRubyShadowColour;// 92
    int32_t defRubyExtraColour3;// 96
    int32_t defRubyExtraColour4;// 100
    int32_t defRubyOutlineFirst;// 104
    int32_t defRubyOutlineLast;// 108
    int32_t reserved28;       // 112
    int32_t charDelay;        // 116
    uint32_t flags;           // 120
    int32_t font;             // 124
    int32_t fontW;            // 128
    int32_t fontH;            // 132
    int32_t advance;          // 136
    int32_t lineH;            // 140
    int32_t colour;           // 144
    int32_t backColour;       // 148
    int32_t shadowColour;     // 152
    int32_t extraColour3;     // 156
    int32_t extraColour4;     // 160
    int32_t outlineFirst;     // 164
    int32_t outlineLast;      // 168
    int32_t reserved43;       // 172
    int32_t reserved44;       // 176
    int32_t rubyFont;         // 180
    int32_t rubyFontW;        // 184
    int32_t rubyFontH;        // 188
    int32_t rubyAdvance;      // 192
    int32_t rubyLineH;        // 196
    int32_t rubyColour;       // 200
    int32_t rubyBackColour;   // 204
    int32_t rubyShadowColour; // 208
    int32_t rubyExtraColour3; // 212
    int32_t rubyExtraColour4; // 216
    int32_t rubyOutlineFirst; // 220
    int32_t rubyOutlineLast;  // 224
    int32_t reserved57;       // 228
    int32_t reserved58;       // 232
    int32_t textOriginX;      // 236
    int32_t textOriginY;      // 240
    int32_t lineStartCol;     // 244
    int32_t lineStartX;       // 248
    int32_t column;           // 252
    int32_t lineCount;        // 256
    int32_t penX;             // 260
    int32_t penY;             // 264
    int32_t plateScratch;     // 268
    char emphasisText[8];         // 272: one character drawn above every following one; empty = none
    int32_t face[62];             // 280: face parameter k of set s at face[2k + s]
    int32_t noWait;           // 528
    int32_t waitLatch;        // 532
    int32_t waitShown;        // 536
    int32_t waitIconX;        // 540
    int32_t waitIconY;        // 544
    int32_t waitIconKind;     // 548
    uint32_t waitIconFlags;   // 552
    int32_t waitIconDx;       // 556
    int32_t waitIconDy;       // 560
};
static_assert(sizeof(MsgWin) == 564);
static_assert(offsetof(MsgWin, id) == 0);
static_assert(offsetof(MsgWin, defFont) == 4);
static_assert(offsetof(MsgWin, defFontW) == 8);
static_assert(offsetof(MsgWin, defFontH) == 12);
static_assert(offsetof(MsgWin, defAdvance) == 16);
static_assert(offsetof(MsgWin, defLineH) == 20);
static_assert(offsetof(MsgWin, defRubyFont) == 24);
static_assert(offsetof(MsgWin, defRubyFontW) == 28);
static_assert(offsetof(MsgWin, defRubyFontH) == 32);
static_assert(offsetof(MsgWin, defRubyAdvance) == 36);
static_assert(offsetof(MsgWin, defRubyLineH) == 40);
static_assert(offsetof(MsgWin, extra0) == 44);
static_assert(offsetof(MsgWin, extra1) == 48);
static_assert(offsetof(MsgWin, extra2) == 52);
static_assert(offsetof(MsgWin, defColour) == 56);
static_assert(offsetof(MsgWin, defBackColour) == 60);
static_assert(offsetof(MsgWin, defShadowColour) == 64);
static_assert(offsetof(MsgWin, defExtraColour3) == 68);
static_assert(offsetof(MsgWin, defExtraColour4) == 72);
static_assert(offsetof(MsgWin, defOutlineFirst) == 76);
static_assert(offsetof(MsgWin, defOutlineLast) == 80);
static_assert(offsetof(MsgWin, defRubyColour) == 84);
static_assert(offsetof(MsgWin, defRubyBackColour) == 88);
static_assert(offsetof(MsgWin, defRubyShadowColour) == 92);
static_assert(offsetof(MsgWin, defRubyExtraColour3) == 96);
static_assert(offsetof(MsgWin, defRubyExtraColour4) == 100);
static_assert(offsetof(MsgWin, defRubyOutlineFirst) == 104);
static_assert(offsetof(MsgWin, defRubyOutlineLast) == 108);
static_assert(offsetof(MsgWin, reserved28) == 112);
static_assert(offsetof(MsgWin, charDelay) == 116);
static_assert(offsetof(MsgWin, flags) == 120);
static_assert(offsetof(MsgWin, font) == 124);
static_assert(offsetof(MsgWin, fontW) == 128);
static_assert(offsetof(MsgWin, fontH) == 132);
static_assert(offsetof(MsgWin, advance) == 136);
static_assert(offsetof(MsgWin, lineH) == 140);
static_assert(offsetof(MsgWin, colour) == 144);
static_assert(offsetof(MsgWin, backColour) == 148);
static_assert(offsetof(MsgWin, shadowColour) == 152);
static_assert(offsetof(MsgWin, extraColour3) == 156);
static_assert(offsetof(MsgWin, extraColour4) == 160);
static_assert(offsetof(MsgWin, outlineFirst) == 164);
static_assert(offsetof(MsgWin, outlineLast) == 168);
static_assert(offsetof(MsgWin, reserved43) == 172);
static_assert(offsetof(MsgWin, reserved44) == 176);
static_assert(offsetof(MsgWin, rubyFont) == 180);
static_assert(offsetof(MsgWin, rubyFontW) == 184);
static_assert(offsetof(MsgWin, rubyFontH) == 188);
static_assert(offsetof(MsgWin, rubyAdvance) == 192);
static_assert(offsetof(MsgWin, rubyLineH) == 196);
static_assert(offsetof(MsgWin, rubyColour) == 200);
static_assert(offsetof(MsgWin, rubyBackColour) == 204);
static_assert(offsetof(MsgWin, rubyShadowColour) == 208);
static_assert(offsetof(MsgWin, rubyExtraColour3) == 212);
static_assert(offsetof(MsgWin, rubyExtraColour4) == 216);
static_assert(offsetof(MsgWin, rubyOutlineFirst) == 220);
static_assert(offsetof(MsgWin, rubyOutlineLast) == 224);
static_assert(offsetof(MsgWin, reserved57) == 228);
static_assert(offsetof(MsgWin, reserved58) == 232);
static_assert(offsetof(MsgWin, textOriginX) == 236);
static_assert(offsetof(MsgWin, textOriginY) == 240);
static_assert(offsetof(MsgWin, lineStartCol) == 244);
static_assert(offsetof(MsgWin, lineStartX) == 248);
static_assert(offsetof(MsgWin, column) == 252);
static_assert(offsetof(MsgWin, lineCount) == 256);
static_assert(offsetof(MsgWin, penX) == 260);
static_assert(offsetof(MsgWin, penY) == 264);
static_assert(offsetof(MsgWin, plateScratch) == 268);
static_assert(offsetof(MsgWin, emphasisText) == 272);
static_assert(offsetof(MsgWin, face) == 280);
static_assert(offsetof(MsgWin, noWait) == 528);
static_assert(offsetof(MsgWin, waitLatch) == 532);
static_assert(offsetof(MsgWin, waitShown) == 536);
static_assert(offsetof(MsgWin, waitIconX) == 540);
static_assert(offsetof(MsgWin, waitIconY) == 544);
static_assert(offsetof(MsgWin, waitIconKind) == 548);
static_assert(offsetof(MsgWin, waitIconFlags) == 552);
static_assert(offsetof(MsgWin, waitIconDx) == 556);
static_assert(offsetof(MsgWin, waitIconDy) == 560);

constexpr int32_t kMsgWinCount = 32;
extern MsgWin MsgWinTable[kMsgWinCount];

// Face parameters k (word 70 + 2k + set).
enum : int32_t {
    kFaceTextX, kFaceTextY, kFaceTileW, kFaceTileH, kFaceTileCols, kFaceOriginX, kFaceOriginY,
    kFaceColour, kFaceFont, kFaceFontW, kFaceFontH, kFaceAdvance, kFaceLineH,
    kFaceRubyColour, kFaceRubyFont, kFaceRubyFontW, kFaceRubyFontH, kFaceRubyAdvance, kFaceRubyLineH,
    kFacePlateFlags, kFaceClearX, kFaceClearY, kFaceClearW, kFaceClearH,
    kFacePlateColour, kFacePlateFont, kFacePlateFontW, kFacePlateFontH, kFacePlateAdvance, kFacePlateLineH,
    kFacePlateShadow, kFaceParams
};
// Face parameter k of set (0 or 1, only its bit 0 counts); k outside 0-30 reads a zero.
int32_t& MSWface(MsgWin* w, int32_t k, int32_t set);

// The window the running command works on (null: none) and its id.
extern MsgWin* CurMsgWin;
extern int32_t CurMsgWinId;

// The no-wait word of the message windows: set only by a restore, saved at 105,576.
extern int32_t MsgModeWord;

extern int32_t TextSize;          // font-size base for negative font indexes
extern int32_t TextSizeSetting;   // the player's text-size choice

// Every text command starts here: the window of the running context's msgWindow (an
// index from a save outside 0-31 reads window 0).
void MSWselect();
// A font index to a font slot: negative ones count from TextSize, a size step for
// every three. The result may lie outside the slots; users check it.
int32_t MSWresolveFont(int32_t f);
// A default size word (width, height, advance or line height) to its current value:
// the default when 1 or more, else the slot's measured width or height.
int32_t MSWsizeWord(int32_t def, int32_t slot, bool height);
// The size factor of a window cell: 2 when it is drawn through the halving kernel and
// smoothing is on, else 1.
int32_t MSWsizeFactor(const CellRec* cell);

void TSet(VmToken* t);
void MSWreset();  // start-up and tests
// The typing timer of a window whose cell does not exist: kept per window record, so
// that typing goes on as it does with a cell.
int32_t& MSWcelllessTimer(const MsgWin* w);
