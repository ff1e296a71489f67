// The plan-file parser and its token scanner over arbitrary text: every parse ends,
// every plan's title stays within its 32 bytes, and no token copy writes past the
// length measured for it (the buffers are exact, so AddressSanitizer sees any overrun).
#include "calendar/calobj.h"
#include "calendar/plan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const char* end = text.data() + size;

    CALCalendar cal{};
    CALparsePlans(&cal, text.data(), 0x01000000);
    for (int32_t i = 0; i < cal.planCount; i++) {
        const CALPlan& p = cal.plans[i];
        if (std::memchr(p.title, 0, sizeof p.title) == nullptr) __builtin_trap();
        if (p.when.wYear < 1 || p.when.wYear > 9999 || p.when.wMonth < 1 || p.when.wMonth > 12) __builtin_trap();
        if (p.text && std::strlen(p.text) > size * 2) __builtin_trap();
    }
    CALfreePlans(&cal);

    for (size_t i = 0; i < size && i < 256; i++) {
        const char* p = text.data() + i;
        const size_t n = CALtokenLength(p);
        char* exact = (char*)std::malloc(n);
        const char* after = CALreadToken(exact, p);
        if (std::strlen(exact) + 1 > n || after < p || after > end) __builtin_trap();
        std::free(exact);
        if (CALskipToken(p) != after) __builtin_trap();
        for (size_t cap = 1; cap <= 4 && cap < n; cap++) {
            char* small = (char*)std::malloc(cap);
            CALreadTokenN(small, cap, p);
            if (std::strlen(small) >= cap) __builtin_trap();
            std::free(small);
        }
    }
    return 0;
}
