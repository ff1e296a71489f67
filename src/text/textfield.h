// Text-entry fields: up to four fields the player types into with the keyboard and the
// input method, each drawn with its composition into the surface of its cell. IMMCtrl
// sets the IME requests, defines and fills the fields and runs the field editor from a
// script loop until a finishing key ends the entry.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kTextFields = 4;
constexpr int32_t kTextFieldBytes = 4096;

struct TextEntryFieldRec {
    // 0 the cell (0: not defined), 1 the maximum length in bytes, 2 the line width in
    // half-width columns, 3-9 drawing values (4 the cell switch, 5 the font, 6 the
    // full-width advance, 7 the line height, 8 the shadow colour, 9 the background).
    int32_t def[16];
    int32_t style[8][5];  // 0 the text, 1-5 composition segments 0-4; words 0-2 drawn
    char text[kTextFieldBytes];
    int32_t caretPos;                      // byte offset of the caret
    int32_t caretCol, caretRow, caretEnd;  // the caret in the text
    int32_t shownCol, shownRow, shownEnd;  // the caret as drawn, composition included
};
struct TextEntryStateRec {
    TextEntryFieldRec fields[kTextFields];
    int32_t current;
    int32_t redraw;
    int32_t justOpened;
};
extern TextEntryStateRec TextEntry;

// The editor on the current field: inserts the IME's result, moves the caret and
// deletes by keys, draws the fields when asked, and returns the finishing key (mode
// bit 0 Tab -> 1, bit 4 Enter -> 0x10, bit 28 Escape -> 0x10000000; bit 31: no keys).
// x and y, when given, receive the shown caret's pixel position.
int32_t IMMdrawField(uint32_t mode, int32_t* x, int32_t* y);
// Inserts text at the caret of field f, whole characters while the maximum length holds.
void IMMinsert(int32_t f, const char* text);
void IMMreset();

void IMMCtrl(VmToken* t);
