/*
 * Packs a buffer greedily: at the current position a hash chain is searched for an earlier copy of
 * the coming bytes, and bytes without one gather into a pending literal run. That run is flushed
 * before a match, a block end or the end of the data, so the stream keeps the input order.
 * CodeWriter turns runs and matches into 2-bit codes plus operand bytes, appended to the same
 * vector that already holds the 16-byte header.
 */
#include "fbxenc.h"
#include <algorithm>
#include <cstring>

namespace {

struct CodeWriter {
    std::vector<uint8_t>& out;
    // An index, since a pointer into out would dangle when the vector grows.
    size_t control = 0;
    int used = 4;

    // Four codes share a control byte, lowest bits first, and it must be reserved before their
    // operands: codes 1, 2, 0, 3 give 1 | 2 << 2 | 0 << 4 | 3 << 6 = 0xC9.
    void code(unsigned c) {
        if (used == 4) {
            control = out.size();
            out.push_back(0);
            used = 0;
        }
        out[control] |= (uint8_t)(c << (2 * used));
        used++;
    }
    void bytes(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
    void byte(uint32_t b) { out.push_back((uint8_t)b); }

    void literals(const uint8_t* p, size_t n) {
        while (n > 0) {
            size_t k;
            if (n == 1) {
                k = 1;
                code(0);
            } else if (n <= 257) {
                k = n;
                code(1);
                byte((uint32_t)(k - 2));
            } else {
                // 16641 - 258 = 0x3FFF keeps the top two bits of the first operand clear; code 3
                // uses 0x40, 0x80 and 0xC0 there for long matches, no-ops and ends.
                k = std::min<size_t>(n, 16641);
                code(3);
                byte((uint32_t)((k - 258) >> 8));
                byte((uint32_t)((k - 258) & 0xFF));
            }
            bytes(p, k);
            p += k;
            n -= k;
        }
    }
    // Distances 1..2048 take 11 bits and lengths start at 4: distance 3, length 10 gives 2 << 5 |
    // 6 = 0x46, sent as 00 46.
    void match(uint32_t distance, uint32_t length) {
        if (length <= 35) {
            const uint32_t v = (distance - 1) << 5 | (length - 4);
            code(2);
            byte(v >> 8);
            byte(v & 0xFF);
        } else {
            const uint32_t l = length - 36;
            const uint32_t v = (distance - 1) << 5 | (l & 0x1F);
            code(3);
            byte(0x40 | (l >> 5));
            byte(v >> 8);
            byte(v & 0xFF);
        }
    }
    void endBlock(const FbxEncodeOptions& o) {
        if (o.noOps) {
            code(3);
            byte(0x80);
        }
        for (int i = 0; i < 2; i++) {
            code(3);
            byte(0xC0 | (o.endPadding & 0x3F));
            for (uint32_t k = 0; k < (o.endPadding & 0x3F); k++) byte(0xA5);
            used = 4;  // the rest of the control byte is dropped
        }
    }
};

}  // namespace

std::vector<uint8_t> FBXwrap(uint32_t unpacked, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out = {'F', 'B', 'X', 0x01, 'B', 'M', 'P', 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(unpacked >> (8 * i)));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> FBXencode(const uint8_t* data, size_t n, const FbxEncodeOptions& o, const char* innerType) {
    std::vector<uint8_t> out = FBXwrap((uint32_t)n, {});
    std::memcpy(&out[4], innerType, std::min<size_t>(3, std::strlen(innerType)));
    CodeWriter w{out};
    constexpr uint32_t kWindow = 2048, kMaxLen = 2083, kMinLen = 4, kDepth = 24;
    constexpr uint32_t kHashBits = 15;
    std::vector<int64_t> head(1u << kHashBits, -1), prev(n, -1);
    auto hash = [&](size_t i) {
        uint32_t v;
        std::memcpy(&v, data + i, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    size_t i = 0, literalStart = 0, blockStart = 0;
    auto insert = [&](size_t at) {
        if (at + 4 > n) return;
        const uint32_t h = hash(at);
        prev[at] = head[h];
        head[h] = (int64_t)at;
    };
    while (i < n) {
        uint32_t bestLen = 0, bestDist = 0;
        if (o.matches && i + kMinLen <= n) {
            int64_t cand = head[hash(i)];
            // Chains run from newest to oldest, so the first candidate beyond the window ends the
            // search.
            for (uint32_t d = 0; cand >= 0 && d < kDepth && i - (size_t)cand <= kWindow; d++, cand = prev[cand]) {
                const size_t c = (size_t)cand;
                uint32_t l = 0;
                // The source may run into the bytes being matched, so distance 1 repeats one byte.
                const uint32_t limit = (uint32_t)std::min<size_t>(kMaxLen, n - i);
                while (l < limit && data[c + l] == data[i + l]) l++;
                if (l > bestLen) {
                    bestLen = l;
                    bestDist = (uint32_t)(i - c);
                }
            }
        }
        if (bestLen >= kMinLen) {
            w.literals(data + literalStart, i - literalStart);
            w.match(bestDist, bestLen);
            for (uint32_t k = 0; k < bestLen; k++) insert(i + k);
            i += bestLen;
            literalStart = i;
        } else {
            insert(i);
            i++;
        }
        // A match can carry a block past blockSize; i < n leaves the last block to the code after
        // the loop.
        if (o.blockSize && i - blockStart >= o.blockSize && i < n) {
            w.literals(data + literalStart, i - literalStart);
            literalStart = i;
            w.endBlock(o);
            blockStart = i;
        }
    }
    w.literals(data + literalStart, n - literalStart);
    w.endBlock(o);
    return out;
}
