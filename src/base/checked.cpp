/*
 * Copies code page 932 text into fixed buffers without cutting a two-byte character in half.
 */
#include "base/checked.h"
#include "platform/text.h"

size_t STRcopy(char* dst, size_t cap, const char* src) {
    if (cap == 0) return 0;
    size_t n = 0;
    while (src[n]) {
        size_t step = (SJISisLead((uint8_t)src[n]) && src[n + 1]) ? 2 : 1;
        // With cap 3, one ASCII byte followed by a two-byte character copies just the ASCII byte.
        if (n + step > cap - 1) break;
        n += step;
    }
    __builtin_memcpy(dst, src, n);
    dst[n] = 0;
    return n;
}

void STRassign(char* dst, size_t cap, const char* src) {
    size_t n = 0;
    while (n < cap && dst[n] == src[n] && src[n]) n++;
    if (n < cap && dst[n] == src[n]) return;  // equal up to the terminator
    STRcopy(dst, cap, src);
}
