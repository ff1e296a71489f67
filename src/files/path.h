// Path strings and the file system: extension and file-name parts, separators, existence,
// opening for reading, folder creation, the drive kind, and the case-insensitive name
// comparison shared by the archive index and the resolver. Paths are code page 932 text;
// scans step over double-byte characters whole unless said otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

struct PLTfile;
using FileHandle = PLTfile*;

// The last separator (':', backslash or '.') before limit (null: the whole text) that is
// followed by an ordinary character; path itself when there is none. A run of separators
// counts as its last character.
const char* FILElastSep(const char* limit, const char* path);
// The extension without its dot, or the terminating NUL (a dot in the first place is no
// extension). Callers may replace an extension through the result.
const char* FILEext(const char* path);
char* FILEext(char* path);
// The part after the last ':' or backslash that is followed by a character; path itself
// when there is none.
const char* FILEname(const char* path);
char* FILEname(char* path);
// Plain byte scans, on purpose not double-byte aware: the character after the last
// backslash byte, and ':' and '/' turned into backslashes in place.
const char* UTLfileName(const char* path);
void UTLbackslashPath(char* path);

// Opens a file under the game folder for reading, null when there is none; the look-up
// counts as work of the running command (base/work.h).
FileHandle FILEopenHost(const char* path);
int32_t FILEexists(const char* path);        // 1 when the path opens for reading on disk (not a folder)
FileHandle FILEopenRead(const char* path);   // null with FileError 16
void FILEclose(FileHandle h);
int32_t FILEmakeDirs(const char* path);      // creates every folder before the last backslash; 1 / 0
int32_t FILEdriveType(const char* path);     // 1 fixed, 2 network, 3 CD-ROM, 4 RAM disk, 5 removable, 0 other

// Names compare with single-byte A-Z folded and double-byte characters compared whole
// and exactly. FILEfoldName writes that folded form (cap includes the NUL) and returns
// its length; names equal up to case fold to the same bytes.
int32_t FILEcompareNames(const char* a, const char* b);
size_t FILEfoldName(char* out, size_t cap, const char* name);
uint32_t FILEhashFolded(const char* folded, size_t length);
