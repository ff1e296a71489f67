/*
 * Builds a complete archive image in memory: header, directory sorted by full name, then the entry
 * data in the same order. Header and directory space is laid out first, so each record is filled
 * in while its data is appended behind. The caller's image is replaced only on success, and
 * scrambled entries use the key words in force during the call.
 */
#include "files/fpkwrite.h"
#include "base/checked.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "files/path.h"

#include <algorithm>
#include <string>
#include <cstring>

int32_t FPKbuild(const std::string& prefix, const std::vector<FpkWriteEntry>& entries, std::vector<uint8_t>* image,
                 std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return 0;
    };
    if (prefix.size() > FPK_PREFIX_MAX || prefix.find('\0') != std::string::npos) return fail("prefix too long");
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); i++) {
        const std::string& n = entries[i].name;
        if (n.empty() || n.size() > 12 || n.find('\0') != std::string::npos) return fail("bad entry name: " + n);
        order[i] = i;
    }
    // Stable, so entries whose names differ only in case keep the caller's order; the mount index
    // answers with the first of them.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return FILEcompareNames((prefix + entries[a].name).c_str(), (prefix + entries[b].name).c_str()) < 0;
    });

    // Room for the prefix and its NUL, rounded up to whole words.
    const uint32_t headerSize = ((uint32_t)(FPK_HEADER_MIN + prefix.size() + 1) + 3u) & ~3u;
    if (headerSize > FPK_HEADER_MAX) return fail("prefix too long");
    std::vector<uint8_t> out((size_t)headerSize + entries.size() * sizeof(FPKEntry), 0);
    WRu32(&out[0], FPK_MAGIC);
    WRu32(&out[4], FPK_VERSION);
    WRu32(&out[8], headerSize);
    WRu32(&out[12], (uint32_t)entries.size());
    std::memcpy(&out[20], prefix.data(), prefix.size());

    size_t at = headerSize;
    for (size_t i : order) {
        const FpkWriteEntry& src = entries[i];
        if (src.data.size() > UINT32_MAX) return fail("entry too large: " + src.name);
        uint32_t size = (uint32_t)src.data.size();
        const uint8_t* data = src.data.data();
        std::vector<uint8_t> scrambled;  // only a scrambled entry needs a copy
        if (src.scramble) {
            const uint32_t total = MASKscrambledSize(size);
            if (total == 0) return fail("entry too large: " + src.name);
            scrambled.assign(total, 0);
            std::copy(src.data.begin(), src.data.end(), scrambled.begin());
            // Takes the content length in size and leaves the stored length there, padding and
            // trailer included: 5 becomes 16.
            MASKapply(scrambled.data(), &size, 0);
            data = scrambled.data();
        }
        if (out.size() + size > UINT32_MAX) return fail("archive too large");
        FPKEntry e{};
        e.flags = src.scramble ? 1u : 0u;
        e.offset = (uint32_t)out.size();
        e.size = size;
        std::memcpy(e.name, src.name.data(), src.name.size());
        // Addressed by index, since the insert below may move the vector's storage.
        std::memcpy(&out[at], &e, sizeof e);
        at += sizeof e;
        out.insert(out.end(), data, data + size);
    }
    *image = std::move(out);
    return 1;
}
