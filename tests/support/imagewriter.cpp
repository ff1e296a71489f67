/*
 * Builds a saved-state image of fixed size by writing chosen fields at fixed byte offsets into a
 * zeroed buffer, so that whatever is not set stays 0. Numbers go in little-endian through SUPput32
 * and names through putName. Both write with at(), so an offset past the end throws instead of
 * growing the buffer.
 */
#include "imagewriter.h"

#include <cstring>

void SUPput32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
    for (int i = 0; i < 4; i++) b.at(o + i) = (uint8_t)(v >> (8 * i));
}
uint32_t SUPget32(const std::vector<uint8_t>& b, size_t o) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= (uint32_t)b.at(o + i) << (8 * i);
    return v;
}

namespace {
void putName(std::vector<uint8_t>& b, size_t o, const std::string& s, size_t size) {
    // At most size - 1 characters are copied, which leaves the zeroed last byte as the terminator.
    for (size_t i = 0; i < s.size() && i + 1 < size; i++) b.at(o + i) = (uint8_t)s[i];
}
}  // namespace

std::vector<uint8_t> SUPstateImage(const StateImageFields& f) {
    std::vector<uint8_t> b(233748, 0);
    SUPput32(b, 0, f.musicKey);
    SUPput32(b, 4, f.musicFormat);
    for (size_t i = 0; i < f.cells.size() && i < 80; i++) {
        const ImageCellFields& c = f.cells[i];
        // Stored one higher, so cell 0 becomes 1 and an unused entry stays 0.
        SUPput32(b, 9628 + 4 * i, (uint32_t)c.cell + 1);
        const size_t r = 9948 + 328 * i;
        SUPput32(b, r + 12, (uint32_t)c.srcSurface);
        SUPput32(b, r + 24, (uint32_t)c.posX);
        SUPput32(b, r + 28, (uint32_t)c.posY);
        SUPput32(b, r + 108, (uint32_t)-1);  // no clip
        SUPput32(b, r + 112, 255);           // no tone
        putName(b, r + 156, c.script, 32);
        SUPput32(b, r + 192, (uint32_t)c.offset);
    }
    for (size_t i = 0; i < f.history.size(); i++) {
        SUPput32(b, 36596 + 4 * i, f.history[i]);
        b.at(76596 + i) = 255;
    }
    SUPput32(b, 86596, (uint32_t)f.history.size());
    SUPput32(b, 86600, f.pageStartOffset);
    SUPput32(b, 86608, (uint32_t)f.currentPage);
    putName(b, 105516, f.cursor, 32);
    for (const auto& [stack, frames] : f.stacks) {
        for (size_t k = 0; k < frames.size(); k++) {
            // Each stack has 32 slots of 36 bytes: frame 1 of stack 2 is at 105580 + 2304 + 36 =
            // 107920.
            const size_t o = 105580 + (size_t)stack * 32 * 36 + k * 36;
            putName(b, o, frames[k].name, 32);
            SUPput32(b, o + 32, (uint32_t)frames[k].offset);
        }
        SUPput32(b, 164332 + 4 * (size_t)stack, (uint32_t)frames.size());
    }
    for (const auto& [n, v] : f.vars) SUPput32(b, 164536 + 4 * (size_t)n, (uint32_t)v);
    for (size_t i = 0; i < f.events.size(); i++) {
        // The first values have room for 80 entries before the count at 172856.
        SUPput32(b, 172536 + 4 * i, (uint32_t)f.events[i].first);
        SUPput32(b, 174156 + 4 * i, (uint32_t)f.events[i].second);
    }
    SUPput32(b, 172856, (uint32_t)f.events.size());
    return b;
}
