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

// Local variables: 64 per context, cells 0-1499 and the main context 1500. They start
// at 0, are not cleared when a context is reused, and are never saved.
constexpr int32_t kContextCount = 1501;
constexpr int32_t kMainContext = 1500;
constexpr int32_t kLocalVarCount = 64;
extern int32_t LocalVars[kContextCount][kLocalVarCount];
// Checked access: null outside 0-1500 / 0-63.
inline int32_t* LOCALptr(int32_t context, int32_t n) {
    if (context < 0 || context >= kContextCount || n < 0 || n >= kLocalVarCount) return nullptr;
    return &LocalVars[context][n];
}

void VARreset();  // globals and locals to 0
