// The content scrambler: a keyed, reversible transform over 32-bit words with an 8-byte
// trailer recording the content's size, used on archive entries and save files.
#pragma once
#include <cstdint>

// Key word 1 and the transform's constants. Built-in defaults; a game made with other
// values is read by setting them from the environment (KESTREL_MASK_WORD1, _START,
// _MUL, _ADD, _SHIFTR, _SHIFTL, _STEP; numbers in C notation, shifts below 32).
struct MaskSettings {
    uint32_t word1;   // the key word 1 start-up sets
    uint32_t start;   // start value of a key word formed from text
    uint32_t mul;     // M
    uint32_t add;     // A
    uint32_t shiftR;  // R < 32
    uint32_t shiftL;  // L < 32
    uint32_t step;    // D
};
const MaskSettings& MASKsettings();
void MASKreloadSettings();  // reads the environment again (tests)

// How the next MASKsetWord1 / MASKsetWord2 forms its key word: 0 the value, 1 from a
// text (value is a pointer to it), 2 from the clock. Other values keep the mode.
void MASKsetMode1(int32_t mode);
void MASKsetMode2(int32_t mode);
void MASKsetWord1(uintptr_t value);
void MASKsetWord2(uintptr_t value);
uint32_t MASKword1();
uint32_t MASKword2();
void MASKreset();  // modes 0 and 1, both key words 0

// Scrambles *size bytes in place; *size becomes round-up(size, 4) + 8. Without grow the
// buffer must hold that many bytes. With grow it is a heap block of FILEload's heap,
// first reallocated to that size with the new bytes zeroed; the block may move, and
// *moved receives its address. Growing needs moved; when it fails the result is 0 and
// the old block and *size are unchanged. (The original grew in place only, which this
// heap cannot.)
int32_t MASKapply(void* buffer, uint32_t* size, int32_t grow, void** moved = nullptr);
// Unscrambles *size bytes in place; 1 with *size := the size before scrambling when the
// trailer matches, else 0 with *size unchanged. Fewer than 8 bytes: 0, nothing touched.
int32_t MASKremove(void* buffer, uint32_t* size, int32_t ignored);

// Size of the scrambled form of n bytes (0 when it would not fit 32 bits).
uint32_t MASKscrambledSize(uint32_t n);
