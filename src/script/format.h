// The engine's own printf-style formatter for texts that scripts format (RegPrintf and
// the other formatting commands): conversions d i u x X c s with the flags '-', '#',
// '0', a width and a precision. A script's format text never reaches the C library.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;

// Where the formatter takes its arguments from, one per conversion in order. Each
// getter uses up one argument and says whether it was of a usable kind.
struct FmtArgs {
    void* context;
    bool (*nextInt)(void* context, int32_t* out);
    bool (*nextText)(void* context, char* out, size_t cap);
};

// Formats into out (cap bytes, always terminated, cut by whole characters); returns
// the length. The format is walked in segments: plain text, or a '%' with its
// flags, width, precision and conversion, and the plain text after it. A segment whose argument is of the wrong
// kind, or whose conversion is unknown, gives no output.
size_t FMTformat(char* out, size_t cap, const char* format, const FmtArgs& args);

// The same with raw argument tokens as the script passed them: integers from number
// literals and variables, texts from string literals or from the register a number names.
size_t FMTtokens(char* out, size_t cap, const char* format, const VmToken* args, int32_t count);
