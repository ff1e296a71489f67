// The register commands: texts stored in the global variables (register n from byte
// 4n), copies and fills of variables, text lengths and RegCalc's arithmetic across the
// variable spaces.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;

// Stores text into the area of count registers from reg: at most 4*count - 1 bytes cut
// by whole characters, then a NUL, and the area's last byte is NUL. The area ends at
// the end of the global variables; nothing is written for a register outside them.
void REGstoreText(int32_t reg, int32_t count, const char* text);
// Writes text and its NUL into register reg, cut at the end of the variables.
// For both, text lies outside the variables (register text is read into a buffer first).
void REGwriteText(int32_t reg, const char* text);
// The bytes of a "Dat" file from offset into buffer (maxBytes <= 0: all of it that is
// there); the count copied, 0 when the file is missing.
int32_t REGloadFile(void* buffer, int32_t maxBytes, const char* name, int32_t offset);
// RegSetNum's text of value (radix 2-36); false for a radix outside that range.
bool REGformatNumber(char* out, size_t cap, int32_t zenkaku, int32_t width, int32_t radix, int32_t isSigned,
                     int32_t value);

void RegSetStr(VmToken* t);
void RegSetNum(VmToken* t);
void RegLoad(VmToken* t);
void RegPrintf(VmToken* t);
void RegCopy(VmToken* t);
void RegFill(VmToken* t);
void RegStrLen(VmToken* t);
void RegCalc(VmToken* t);
