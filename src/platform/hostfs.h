// The host side of engine paths. Engine paths are code page 932 text with backslashes,
// relative to the game folder (PLTgameFolder). Each component is matched without regard
// to ASCII case against the folder's listing (listings are cached), converted to UTF-8
// and joined with slashes. Names that are absolute, carry a drive letter or a ".."
// component are refused, and so is a symbolic link that leads out of the game folder
// (one that stays inside is followed), so nothing outside the game folder is reached
// because of data. This header includes no engine header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct PLTfile;  // an open regular file of the host

// 1 when the engine path may not be used (absolute, drive letter, ".." component).
int PLTfsRefused(const char* path);
// The host path of an existing file or folder; 0 when refused or missing.
int PLTfsHostPath(const char* path, std::string* out);

// Opens an existing regular file for reading; a folder, a device or a refused name
// gives null. Never blocks on a FIFO.
PLTfile* PLTfsOpenRead(const char* path);
void PLTfsClose(PLTfile* f);
int64_t PLTfsSize(PLTfile* f);                         // -1 when it cannot be had
int PLTfsSeek(PLTfile* f, uint64_t position);          // 1 / 0
int64_t PLTfsTell(PLTfile* f);                         // -1 when it cannot be had
int PLTfsRead(PLTfile* f, void* buffer, uint32_t n);   // 1 only when all n bytes were read
int PLTfsTime(PLTfile* f, uint64_t* fileTime);         // last write, 100 ns units since 1601 UTC

int PLTfsIsFile(const char* path);  // an existing regular file
int PLTfsIsDir(const char* path);   // an existing folder (the empty path and "." are the game folder)
// Creates the folder (its parent must exist); 1 when it exists as a folder afterwards.
int PLTfsMakeDir(const char* path);

enum : int { PLTFS_OK = 0, PLTFS_CREATE_FAILED = 1, PLTFS_WRITE_FAILED = 2 };
// Writes the whole file: into a temporary name in the same folder, then renamed over the
// old file, so the old one survives a failed write. Every folder on the way must exist;
// the file's own name, when new, is taken as given.
int PLTfsWrite(const char* path, const void* data, uint32_t size);
// The system's reason (its error text) for the last failed PLTfsWrite of this thread.
const char* PLTfsWriteReason();
// The name of the temporary file that a write of process pid makes: ".kestrel-PID-N.tmp".
std::string PLTfsTempName(long pid, unsigned n);
// Removes, from the folder (an engine path; "" is the game folder), the temporary files
// that writes of processes no longer running left behind: regular files of this user
// named exactly as PLTfsTempName names them. Nothing else is touched. The count removed.
int PLTfsRemoveLeftovers(const char* folder);
// Writes all size bytes to the open descriptor, going on after interruptions and short
// writes; false when the host refuses some.
bool PLTfdWriteAll(int fd, const void* data, size_t size);

// The kind of drive: 1 fixed disk, 2 network, 3 CD-ROM, 4 RAM disk, 0 unknown or refused.
int PLTfsDriveType(const char* path);

// Drops the cached folder listings (tests; the cache also notices changed folders).
void PLTfsForget();
