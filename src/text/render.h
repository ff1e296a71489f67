// The text renderer: Shift-JIS text drawn into the surface of the current message
// window's cell with its pen, column and style: outlines and drop shadows as offset
// copies, an emphasis character above every character, opaque or clear backgrounds and
// colours from the active colour table. At size factor 2 it draws with the double-size
// fonts for the halving kernel to smooth. TXTprint puts formatted text on any surface
// through a temporary window.
#pragma once
#include <cstdint>

#include "graphics/surface.h"
#include "sound/voice.h"

struct VmToken;
struct FmtArgs;

// Seven colour tables of 0xAARRGGBB; the page history points TextPaletteActive at one.
constexpr int32_t kTextPalettes = 7;
extern uint32_t TextPalette[kTextPalettes][256];
extern const uint32_t* TextPaletteActive;
void TXTresetPalette();

// The alpha byte of drawn text pixels: GDI left it 0. It matters to cells drawn with
// per-pixel alpha and to the transparent-pixel hit test.
constexpr uint32_t kTextPixelAlpha = 0;
// The colour the work surfaces of printed text are cleared to, and their cells' key.
constexpr uint32_t kTextKeyColour = 0xFF00FF00u;

// The outline offsets: the ring at distance 1 (0-7), then the ring at distance 2 (8-23).
constexpr int32_t kOutlineOffsets = 24;
extern const int8_t TXToutlineOffsets[kOutlineOffsets][2];

// Two boxes in page pixels: 0 and 2 extents, 1 and 3 the first and last pen positions
// {first x, first y, last x, last y}. Box A is 0-1, box B 2-3.
extern Rectangle TextExtentBoxes[4];
// The replay text offsets (x, y), added to the pen of printed text.
extern int32_t ReplayOffsetB[2];

// Names of the characters (NameTable, filled by VoiceChrSet) live with the voice tables:
// string k of character c is entry 8c + k, an even entry a name, the odd one its reading.
constexpr int32_t kNameChars = kVoiceChars;

void TXTdraw(const char* text);
void TXTdrawNamePlate(int32_t scratch, int32_t nameIndex, int32_t character, uint32_t flags, int32_t dx, int32_t dy,
                      int32_t plateFont, int32_t plateColour, int32_t penMode, int32_t penDx, int32_t penDy);

// Formatted text onto surface dst (see TXTprintText); the values are C values through
// the engine's formatter, or the script's operand tokens for TXTprintEx.
int32_t TXTprint(int32_t dst, int32_t x, int32_t y, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                 int32_t asCell, int32_t font, int32_t advance, int32_t lineH, int32_t supersample, int32_t colour,
                 int32_t outlineFirst, int32_t outlineLast, int32_t shadowColour, int32_t backColour,
                 const char* format, const FmtArgs& values);
int32_t TXTprintEx(int32_t dst, int32_t x, int32_t y, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                   int32_t asCell, int32_t font, int32_t advance, int32_t lineH, int32_t supersample, int32_t colour,
                   int32_t outlineFirst, int32_t outlineLast, int32_t shadowColour, int32_t backColour,
                   const char* format, const VmToken* values, int32_t count);

void SPrintf(VmToken* t);

void TXTreset();  // start-up and tests: palettes, boxes, names
