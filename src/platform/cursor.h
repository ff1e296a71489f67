// Windows cursor files read by our own loader: animated cursors (RIFF "ACON") with
// their rates and sequences, and icon/cursor directories whose images are DIBs with
// AND masks (1, 4, 8, 24 or 32 bits) or PNG data. The format is told from the content,
// whatever the file's extension (".OVL" files load the same way).
#pragma once
#include "platform/platform.h"
#include <cstddef>
#include <cstdint>
#include <vector>

struct CursorImage {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, R,G,B,A, top row first
};

struct CursorFile {
    std::vector<CursorImage> frames;
    std::vector<PLTcursorStep> steps;  // every frame index valid, every delay at least 1 ms
};

enum CursorError {
    CUR_OK = 0,
    CUR_TRUNCATED,    // a size, offset or count points past the data
    CUR_BADFORMAT,    // not a cursor, icon or animated cursor
    CUR_UNSUPPORTED,  // a kind of image this loader does not read
    CUR_TOOBIG,       // dimensions or counts past the loader's bounds
};

constexpr int kCursorMaxSide = 256;
constexpr int kCursorMaxFrames = 256;
constexpr int kCursorMaxSteps = 4096;
constexpr uint32_t kCursorMinDelayMs = 17;  // one jiffy (1/60 s)

// Parses a whole file held in memory. On failure out is left empty.
CursorError CURparse(const uint8_t* data, size_t size, CursorFile* out);

// A platform cursor made from a parsed file (PLTcursorSet shows it); 0 on failure.
int CURcreate(const CursorFile& file);
