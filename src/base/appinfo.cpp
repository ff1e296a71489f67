/*
 * Keeps texts and integers in static arrays and finds them by key. A key's position in its key
 * list is also its index in the storage, so 0x200, fourth in kTextKeys, leads to g_texts[3].
 * Callers get a pointer into the table itself and can write through it.
 */
#include "base/appinfo.h"

#include <cstddef>

namespace {

constexpr int32_t kTextKeys[] = {0x000, 0x100, 0x101, 0x200, 0x201, 0x300, 0x301, 0x400, 0x401, 0x500,
                                 0x501, 0x600, 0x601, 0x700, 0x1000, 0x1100, 0x1200, 0x1300, 0x1400};
constexpr int32_t kIntKeys[] = {0x102, 0x103, 0x202, 0x203, 0x302, 0x303, 0x402, 0x403};
// Counts come from the lists, so adding a key also grows its storage.
constexpr int32_t kTexts = (int32_t)(sizeof kTextKeys / sizeof kTextKeys[0]);
constexpr int32_t kInts = (int32_t)(sizeof kIntKeys / sizeof kIntKeys[0]);

char g_texts[kTexts][kAppInfoText];
int32_t g_ints[kInts];

template <size_t N>
int32_t indexOf(const int32_t (&keys)[N], int32_t key) {
    for (size_t i = 0; i < N; i++)
        if (keys[i] == key) return (int32_t)i;
    return -1;
}

}  // namespace

char* APPinfoText(int32_t key) {
    const int32_t i = indexOf(kTextKeys, key);
    return i < 0 ? nullptr : g_texts[i];
}
int32_t* APPinfoInt(int32_t key) {
    const int32_t i = indexOf(kIntKeys, key);
    return i < 0 ? nullptr : &g_ints[i];
}

void APPinfoClear() {
    for (auto& s : g_texts) s[0] = 0;
    for (int32_t& v : g_ints) v = 0;
}
