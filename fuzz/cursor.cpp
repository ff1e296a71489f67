// The Windows cursor loader on arbitrary bytes: animated cursors, directories, DIBs, PNG.
#include "platform/cursor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CursorFile f;
    if (CURparse(data, size, &f) == CUR_OK) {
        // What the loader promises to its callers.
        if (f.frames.empty() || f.steps.empty()) std::abort();
        for (const CursorImage& img : f.frames) {
            if (img.width <= 0 || img.height <= 0 || img.width > kCursorMaxSide || img.height > kCursorMaxSide) std::abort();
            if (img.rgba.size() != (size_t)img.width * img.height * 4) std::abort();
            if (img.hotX < 0 || img.hotX >= img.width || img.hotY < 0 || img.hotY >= img.height) std::abort();
        }
        for (const PLTcursorStep& s : f.steps)
            if (s.frame < 0 || (size_t)s.frame >= f.frames.size() || s.delayMs == 0) std::abort();
    }
    return 0;
}
