// String helpers of the text-entry fields, the name tags and the text renderer:
// measuring one character, the caret over wrapped lines, filtering typed text and
// escaping a name so that message text draws it as it is. Code page 932 forms; every
// position is a byte offset, and no walk steps past the terminator.
#pragma once
#include <cstddef>
#include <cstdint>

// Classes of a byte: 0 control and unused, 1 lead byte, 2 '%' and '\', 3 other
// punctuation, 4 space and '_', 5 half-width katakana, 6 letter, 7 digit.
extern const uint8_t EDTcharClass[256];

// The measure (bytes, columns) of the character at pos: a double-byte character (2, 2),
// another byte (1, 1), the terminator (0, 0). Returns pos + bytes.
int32_t EDTcharAt(int32_t* bytes, int32_t* width, const char* text, int32_t pos);
// The measure of the character that ends at pos, found from the start of the text so
// that double-byte characters stay whole; pos < 1 gives (0, 0). Returns pos - bytes.
int32_t EDTcharBefore(int32_t* bytes, int32_t* width, const char* text, int32_t pos);
// Column and row of the caret at byte position stop in the text shown in lines of
// lineWidth columns (characters starting at or past wrapEnd are not wrapped); atEnd is
// 1 when the walk stopped on the terminator past position 0.
void EDTcaretPos(int32_t* col, int32_t* row, int32_t* atEnd, int32_t wrapEnd, int32_t lineWidth, const char* text,
                 int32_t stop);
// The inverse: the byte position of the character at column col of row row.
void EDTposFromCaret(int32_t* pos, int32_t* atEnd, int32_t wrapEnd, int32_t lineWidth, const char* text, int32_t col,
                     int32_t row);
// Copies src into dst (cap bytes, terminated) without the bytes of class 0; a lead byte
// goes with its trail byte. Returns the length of dst.
int32_t EDTfilterChars(char* dst, size_t cap, const char* src);
// Copies src into dst with a backslash before every '#' and every backslash (single-byte
// characters only: a trail byte 0x5C is no backslash). Returns the length of dst; cut at
// a whole character (and escape) when dst is full.
int32_t EDTescapeTags(char* dst, size_t cap, const char* src);
int32_t EDTescapeName(char* dst, size_t cap, const char* src);
