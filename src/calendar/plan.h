// Plan files: code page 932 text files of 14-field records, read whole when the
// calendar opens, and the plan list the records are appended to.
//
// Fields (kindFlags, year, month, day, weekday, hour, minute, second, milliseconds,
// three further numbers, title, text) are parted by white space, "//" comments and at
// most one comma each; line ends mean nothing to the record structure.
#pragma once
#include <cstddef>
#include <cstdint>
#include "calendar/caldate.h"

// The folders the plan files are looked for in (the event scheduler sets "" and "Dat").
constexpr size_t kCalFolderSize = 260;
extern char CALrootFolder[kCalFolderSize];
extern char CALdataFolder[kCalFolderSize];

// Load flags: bit 31 searches only the first location; bits 0-30 are ORed into the
// kindFlags of every plan read.
enum : uint32_t { CALLOAD_FIRSTONLY = 0x80000000u };

// 1 when a file was found and read (valid records or not), 0 when none was found or
// it could not be read. Appends the file's plans.
int32_t CALloadPlanFile(CALCalendar* cal, const char* name, uint32_t flags);
// Parses NUL-terminated plan text and appends its records, kindFlags ORed with the
// source bits (bit 31 ignored).
void CALparsePlans(CALCalendar* cal, const char* text, uint32_t sourceBits);

// Appends a copy of the plan (a plan with no text and a non-empty title gets a copy of
// the title as its text); the list owns the text from then on. 1, or 0 when the array
// cannot grow (the plan is not appended and its text stays the caller's).
int32_t CALaddPlan(int32_t* index, CALCalendar* cal, const CALPlan* plan);
int32_t CALfreePlans(CALCalendar* cal);
int32_t CALclearPlans(CALCalendar* cal);

// The token operations. Each returns the position after the token and the white space
// and comments that follow it (not a comma). The text is NUL-terminated; nothing is
// read past the NUL.
const char* CALskipToken(const char* p);
// dst must hold CALtokenLength(p) bytes.
const char* CALreadToken(char* dst, const char* p);
// At most size - 1 bytes of the value and a NUL (size >= 1); characters are never split.
const char* CALreadTokenN(char* dst, size_t size, const char* p);
// The buffer size CALreadToken needs for the token, NUL included.
size_t CALtokenLength(const char* p);
// Skips white space and "//" comments.
const char* CALskipSeparators(const char* p);
