// The scrambler's remove over arbitrary bytes; the first byte picks the key word
// (0: the built-in one). Then the rest of the input as content, the way scrambled bytes
// reach the engine: scrambled and removed again (in place and in a growing heap block,
// with key word 1 as given and formed from text), which must give the content back; and
// stored as a scrambled entry of an archive beside a plain copy, mounted and read back
// through the file layer whole, in part and into a buffer.
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/fpkwrite.h"
#include "files/mask.h"
#include "gamefolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Scrambles a copy of the content and removes it again: the content must come back.
void roundTrip(const std::vector<uint8_t>& content, bool grow) {
    uint32_t n = (uint32_t)content.size();
    const uint32_t total = MASKscrambledSize(n);
    uint8_t* block = (uint8_t*)std::malloc(grow ? (n ? n : 1) : total);
    if (!block) return;
    if (n) std::memcpy(block, content.data(), n);
    void* moved = nullptr;
    if (!MASKapply(block, &n, grow ? 1 : 0, &moved)) __builtin_trap();
    if (grow) block = (uint8_t*)moved;
    if (n != total || !MASKremove(block, &n, 0) || n != content.size()) __builtin_trap();
    if (n && std::memcmp(block, content.data(), n) != 0) __builtin_trap();
    std::free(block);
}

// The content as archive entries, read back through the file layer.
void throughArchive(const std::vector<uint8_t>& content, uint8_t how) {
    std::vector<uint8_t> image;
    std::string why;
    if (!FPKbuild("Dat\\", {{"e.dat", content, true}, {"p.dat", content, false}}, &image, &why)) __builtin_trap();
    FZputFile("", "m.fpk", image.data(), image.size());
    if (FPKmount("m.fpk", 0) != 1) __builtin_trap();
    uint32_t size = 0;
    uint8_t* whole = FILEload("Dat\\e.dat", &size, 0, 0);
    if (!whole || size != content.size() || (size && std::memcmp(whole, content.data(), size) != 0)) __builtin_trap();
    FILEfree(whole);
    // A part of a scrambled entry is no whole scrambled block: taken or refused, never
    // more than asked; a part of the plain entry is those bytes.
    const uint32_t offset = how % (content.size() + 1), length = how >> 4;
    for (const char* name : {"Dat\\e.dat", "Dat\\p.dat"}) {
        uint8_t* part = FILEload(name, &size, offset, length);
        if (part && length && size > length) __builtin_trap();
        FILEfree(part);
    }
    std::vector<uint8_t> buffer(content.size() + 8);
    if (!FILEread("Dat\\p.dat", buffer.data(), (uint32_t)buffer.size(), &size, 0, 0) || size != content.size())
        __builtin_trap();
    FPKunmountAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    MASKsetMode1(0);
    MASKsetWord1(data[0] ? data[0] * 0x01010101u : MASKsettings().word1);
    std::vector<uint8_t> buf(data + 1, data + size);
    uint32_t n = (uint32_t)buf.size();
    if (MASKremove(buf.data(), &n, 0) && n > buf.size()) __builtin_trap();
    if (size < 2) return 0;

    const uint8_t how = data[1];
    const std::vector<uint8_t> content(data + 2, data + size);
    roundTrip(content, false);
    roundTrip(content, true);
    // Key word 1 formed from a text: the first bytes of the content.
    char text[13] = {};
    if (!content.empty()) std::memcpy(text, content.data(), content.size() < 12 ? content.size() : 12);
    MASKsetMode1(1);
    MASKsetWord1((uintptr_t)text);
    MASKsetMode1(0);
    roundTrip(content, how & 1);
    MASKsetMode2(0);
    MASKsetWord2(how * 0x9E3779B9u);
    throughArchive(content, how);
    return 0;
}
