/*
 * Scrambles and unscrambles a buffer as a chain of 32-bit words, from the last to the first, with
 * a running state fed by the plain words already passed. MASKapply adds the content size and key
 * word 2 as a trailer; MASKremove undoes the chain and checks the recovered size. Both start from
 * key word 1, which must be the same on both sides. A mode must be set before the word it shapes.
 */
#include "files/mask.h"
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/random.h"

#include <cstdlib>

namespace {

constexpr MaskSettings kDefaults = {
    0x5A4B3E17u,  // key word 1
    0x3A9C21D5u,  // start value
    0x41C64E6Du,  // M
    0x00003039u,  // A
    7,            // R
    11,           // L
    0x9E3779B9u,  // D
};

MaskSettings g_settings;
bool g_loaded;
int32_t g_mode1 = 0, g_mode2 = 1;
uint32_t g_word1, g_word2;

void readNumber(const char* var, uint32_t* field, uint32_t below) {
    const char* v = std::getenv(var);
    if (!v || !*v) return;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 0);
    // Refuses trailing text, values over 32 bits and, when below is not 0, values at or past it.
    // Shifts need that bound because shifting a 32-bit value by 32 or more is undefined.
    if (*end || n > UINT32_MAX || (below && n >= below)) return;  // a bad setting keeps the default
    *field = (uint32_t)n;
}

uint32_t formWord(int32_t mode, uintptr_t value) {
    const MaskSettings& k = MASKsettings();
    if (mode == 1) {
        const char* text = (const char*)value;
        uint32_t w = k.start;
        for (int i = 0; text && i < 12 && text[i]; i++) {
            // Sign-extended, so a byte of 0x80 or more enters as a negative number; code page 932
            // text depends on this for its key word.
            const uint32_t c = (uint32_t)(int32_t)(int8_t)text[i];
            w = c - (c + k.mul) * w + k.add;
        }
        return w;
    }
    // The clock value the random generators seed from, negated.
    if (mode == 2) return (0u - RNDclockValue()) * k.mul + k.add;
    return (uint32_t)value;
}

inline uint32_t nextState(uint32_t s, uint32_t x, uint32_t k, const MaskSettings& c) {
    return ((s - x) >> c.shiftR) ^ ((s + k) << c.shiftL);
}

}  // namespace

const MaskSettings& MASKsettings() {
    if (!g_loaded) MASKreloadSettings();
    return g_settings;
}

void MASKreloadSettings() {
    g_settings = kDefaults;
    readNumber("KESTREL_MASK_WORD1", &g_settings.word1, 0);
    readNumber("KESTREL_MASK_START", &g_settings.start, 0);
    readNumber("KESTREL_MASK_MUL", &g_settings.mul, 0);
    readNumber("KESTREL_MASK_ADD", &g_settings.add, 0);
    readNumber("KESTREL_MASK_SHIFTR", &g_settings.shiftR, 32);
    readNumber("KESTREL_MASK_SHIFTL", &g_settings.shiftL, 32);
    readNumber("KESTREL_MASK_STEP", &g_settings.step, 0);
    g_loaded = true;
}

void MASKsetMode1(int32_t mode) {
    if (mode >= 0 && mode <= 2) g_mode1 = mode;
}
void MASKsetMode2(int32_t mode) {
    if (mode >= 0 && mode <= 2) g_mode2 = mode;
}
void MASKsetWord1(uintptr_t value) { g_word1 = formWord(g_mode1, value); }
void MASKsetWord2(uintptr_t value) { g_word2 = formWord(g_mode2, value); }
uint32_t MASKword1() { return g_word1; }
void MASKreset() {
    g_mode1 = 0;
    g_mode2 = 1;
    g_word1 = g_word2 = 0;
}
uint32_t MASKword2() { return g_word2; }

uint32_t MASKscrambledSize(uint32_t n) {
    // The largest n that fits is 0xFFFFFFF4, giving 0xFFFFFFFC; one more would wrap to 0.
    if (n > UINT32_MAX - 11) return 0;
    return ((n + 3u) & ~3u) + 8u;
}

int32_t MASKapply(void* buffer, uint32_t* size, int32_t grow, void** moved) {
    if (!buffer || !size || (grow && !moved)) return 0;
    const uint32_t n = *size;
    const uint32_t total = MASKscrambledSize(n);
    if (total == 0) return 0;
    uint8_t* p = (uint8_t*)buffer;
    if (grow) {
        if (!(p = (uint8_t*)MEMrealloc(nullptr, MEM_ZEROFILL, buffer, n, total))) return 0;
        *moved = p;
    }
    WRu32(p + total - 8, n);
    WRu32(p + total - 4, g_word2);
    const MaskSettings& c = MASKsettings();
    uint32_t s = g_word1;
    uint32_t k = (total - 4) + g_word1;
    // Key word 2 is the first word processed, so it influences the state for all words before it.
    for (uint32_t pos = total; pos >= 4; pos -= 4) {
        const uint32_t x = RDu32(p + pos - 4);
        WRu32(p + pos - 4, (s ^ x) + k);
        s = nextState(s, x, k, c);
        k -= c.step;
    }
    *size = total;
    return 1;
}

int32_t MASKremove(void* buffer, uint32_t* size, int32_t) {
    if (!buffer || !size || *size < 8) return 0;
    const uint32_t m = *size;
    uint8_t* p = (uint8_t*)buffer;
    const MaskSettings& c = MASKsettings();
    uint32_t s = g_word1;
    uint32_t k = (m - 4) + g_word1;
    for (uint32_t pos = m; pos >= 4; pos -= 4) {
        // The exact inverse of (s ^ x) + k. The state then advances with the plain x, as in
        // MASKapply, which keeps both chains in step.
        const uint32_t x = (RDu32(p + pos - 4) - k) ^ s;
        WRu32(p + pos - 4, x);
        s = nextState(s, x, k, c);
        k -= c.step;
    }
    const uint32_t n = RDu32(p + m - 8);
    // The words are already rewritten here, so a 0 leaves the buffer changed.
    if (MASKscrambledSize(n) != m) return 0;
    *size = n;
    return 1;
}
