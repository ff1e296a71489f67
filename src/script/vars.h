// The script's global variables: 5000 words, 0-1999 saved with the state, 2000 and up
// scratch. A text in register n is stored from byte 4n of the same array.
#pragma once
#include <cstdint>

constexpr int kGlobalVarCount = 5000;
extern int32_t GlobalVars[kGlobalVarCount];

// Checked access: numbers outside 0-4999 read 0 and are not written.
inline bool VARvalid(int32_t n) { return n >= 0 && n < kGlobalVarCount; }
inline int32_t VARget(int32_t n) { return VARvalid(n) ? GlobalVars[n] : 0; }
inline bool VARset(int32_t n, int32_t v) {
    if (!VARvalid(n)) return false;
    GlobalVars[n] = v;
    return true;
}
inline int32_t* VARptr(int32_t n) { return VARvalid(n) ? &GlobalVars[n] : nullptr; }

void VARreset();
