// Code page 932 (Shift-JIS) text: the engine's own encoding. Conversion to the
// host's UTF-8 happens only at the platform boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Lead byte of a double-byte character in code page 932, whatever the locale.
inline bool SJISisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The next character after p: two bytes for a lead byte followed by a non-NUL
// byte, else one. Never steps over the terminating NUL.
inline const char* SJISnext(const char* p) {
    if (!*p) return p;
    if (SJISisLead((uint8_t)p[0]) && p[1]) return p + 2;
    return p + 1;
}
inline char* SJISnext(char* p) { return const_cast<char*>(SJISnext(static_cast<const char*>(p))); }

// Conversions. A byte sequence that cannot be converted becomes one replacement
// character ('?' towards code page 932, U+FFFD towards UTF-8) and conversion goes on.
std::string SJIStoUtf8(const char* sjis);
std::string SJIStoUtf8(const char* sjis, size_t len);
// The same, false when some sequence did not convert (*out then holds replacements).
bool SJIStoUtf8Exact(const char* sjis, size_t len, std::string* out);
std::string SJISfromUtf8(const char* utf8);
// Into a fixed buffer: cut at a character boundary, always terminated; returns the length.
size_t SJISfromUtf8(const char* utf8, char* out, size_t cap);
