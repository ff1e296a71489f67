// Line tables: rows of 8 signed 32-bit values in an effect-table slot (value (r, c) is
// word 8r + c), built from script variables or read from number-table text files of the
// folder "Dat". The text format: values separated by blanks or one comma each, 8 to a
// row; a line end completes a short row from the row above; "*" repeats the value above;
// "//" comments run to the line end.
#pragma once
#include <cstdint>

struct VmToken;

// The 32-bit number reader of the script compiler and the table formats: an optional
// sign, "0x" for hexadecimal, a leading 0 for octal, decimal otherwise ("08" reads 0 and
// stops at the 8). A value outside the signed range keeps its 32 bits as an unsigned
// one would; beyond 0xFFFFFFFF it is 0xFFFFFFFF. No white space is skipped. *end is
// set past the number, or to p when no number starts there (the value is then 0).
int32_t TBLreadNumber(const char* p, const char** end);

// Parses NUL-terminated number-table text. Returns the rows in a block taken with
// malloc (release with free) and their count in *rows; the block is null when no row
// was read or no memory could be had. When memory runs out, the rows read so far stay.
int32_t* TBLparseLines(const char* text, uint32_t* rows);

// A zero-filled table of `rows` rows; null (slot empty) for a negative count or no memory.
int32_t* TBLallocLines(int32_t slot, int32_t rows);
// Reads the file into the slot and returns the table; *rows (when given) gets the row
// count. A file that cannot be had or is empty leaves the slot as it was and gives null
// with *rows = 0.
int32_t* TBLloadLines(int32_t slot, const char* name, int32_t* rows);

void LTblAlloc(VmToken* t);
void LTblLoad(VmToken* t);
void LTblSet(VmToken* t);
void LTblSet2(VmToken* t);
