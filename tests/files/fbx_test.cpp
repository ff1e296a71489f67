#include <gtest/gtest.h>
#include "files/fbx.h"
#include "fbxenc.h"
#include "fixtures.h"

#include <algorithm>
#include <random>
#include <string>

namespace {

// Decodes into a buffer of exactly the unpacked size; "<fail>" when the decoder refuses.
std::string decode(const Bytes& stream) {
    const uint32_t u = FBXgetSize(stream.data(), (uint32_t)stream.size());
    Bytes out(u + 1, 0xEE);
    uint32_t produced = 0;
    if (!FBXdecode(out.data(), u, stream.data(), (uint32_t)stream.size(), &produced)) return "<fail>";
    EXPECT_EQ(produced, u);
    EXPECT_EQ(out[u], 0xEE);  // nothing past the unpacked size
    return std::string(out.begin(), out.begin() + produced);
}

Bytes mixedData(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        switch (rng() % 4) {
            case 0:  // noise
                for (int i = 0, k = (int)(rng() % 400); i < k; i++) b.push_back((uint8_t)rng());
                break;
            case 1:  // a long run
                b.insert(b.end(), rng() % 5000, (uint8_t)rng());
                break;
            default:  // a repeat from close behind
                if (!b.empty()) {
                    const size_t back = 1 + rng() % std::min<size_t>(b.size(), 3000);
                    const size_t len = rng() % 3000;
                    for (size_t i = 0; i < len; i++) b.push_back(b[b.size() - back]);
                }
        }
    }
    b.resize(n);
    return b;
}

}  // namespace

TEST(Fbx, HandMadeStreamPerCode) {
    struct Case {
        const char* what;
        uint32_t unpacked;
        Bytes stream;
        std::string out;
    } cases[] = {
        // Codes are taken from the low bits of each control byte upwards.
        {"literals then two end codes", 2, {0x30, 'a', 'b', 0xC0, 0x03, 0xC0}, "ab"},
        {"run of n + 2 literals", 4, {0x0D, 2, 'w', 'x', 'y', 'z', 0xC0, 0x03, 0xC0}, "wxyz"},
        // literal 'q', then a short match distance 1 length 35: v = (0 << 5) | 31
        {"overlapping match at distance 1", 36, {0x38, 'q', 0x00, 0x1F, 0xC0, 0x03, 0xC0}, std::string(36, 'q')},
        {"short match at distance 3", 9, {0x39, 1, 'a', 'b', 'c', 0x00, 0x42, 0xC0, 0x03, 0xC0}, "abcabcabc"},
        {"no-op code changes nothing", 1, {0x3C, 'n', 0x80, 0xC0, 0x03, 0xC0}, "n"},
        {"end-code padding is skipped", 1, {0x0C, 'p', 0xC2, 9, 9, 0x03, 0xC1, 9}, "p"},
        {"an end code first drops the rest of its byte", 1, {0x03, 0xC0, 0x0C, 'k', 0xC0, 0x03, 0xC0}, "k"},
        // The stream stops after it: decoding succeeds only when the block ended there.
        {"a no-op between end codes still ends the block", 1, {0x0C, 'e', 0xC0, 0x0F, 0x80, 0xC0}, "e"},
        {"empty first block", 1, {0x03, 0xC0, 0x03, 0xC0, 0x0C, 'z', 0xC0, 0x03, 0xC0}, "z"},
        {"unpacked size 0 reads nothing", 0, {}, ""},
    };
    for (Case& c : cases) EXPECT_EQ(decode(FBXwrap(c.unpacked, c.stream)), c.out) << c.what;
}

TEST(Fbx, LongCodes) {
    // Codes 3 (long literal run), 3 (long match), 3 (end); c = 00xxxxxx, m: 258 + 1 * 256 + 4 = 518 bytes.
    Bytes s = {0x3F, 0x01, 0x04};
    std::string expect;
    for (int i = 0; i < 518; i++) {
        s.push_back((uint8_t)('a' + i % 26));
        expect += (char)('a' + i % 26);
    }
    // Then a long match of 36 + 2 * 32 + 5 = 105 bytes at distance 26: c = 0x42, v = (25 << 5) | 5.
    s.insert(s.end(), {0x42, 0x03, 0x25, 0xC0, 0x03, 0xC0});
    for (int i = 0; i < 105; i++) expect += expect[expect.size() - 26];
    EXPECT_EQ(decode(FBXwrap((uint32_t)expect.size(), s)), expect);
}

TEST(Fbx, MalformedStreamsAreRefused) {
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"wrong magic", {'F', 'B', 'Y', 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x00, 'a'}},
        {"too short for a header", {'F', 'B', 'X', 1, 0, 0}},
        {"stream ends early", FBXwrap(10, {0x0C, 'a', 0xC0, 0x03, 0xC0})},
        {"stream ends inside a block", FBXwrap(3, {0x00, 'a', 'b'})},
        {"match before the start", FBXwrap(8, {0x02, 0x00, 0x20})},
        {"match past the unpacked size", FBXwrap(5, {0x08, 'a', 0x00, 0x1F})},
        {"literal run past the unpacked size", FBXwrap(2, {0x01, 5, '1', '2', '3', '4', '5', '6', '7'})},
        {"padding past the end", FBXwrap(1, {0x0C, 'a', 0xC5, 0})},
        {"operand missing", FBXwrap(1, {0x02, 0x00})},
    };
    for (Case& c : cases) {
        Bytes out(64, 0xEE);
        uint32_t produced = 99;
        EXPECT_EQ(FBXdecode(out.data(), 16, c.file.data(), (uint32_t)c.file.size(), &produced), 0) << c.what;
        EXPECT_LE(produced, 16u) << c.what;
        EXPECT_EQ(out[16], 0xEE) << c.what;
    }
    // A destination smaller than the unpacked size is refused before anything is written.
    const Bytes ok = FBXencode(Bytes(100, 'x'));
    Bytes small(50, 0xEE);
    EXPECT_EQ(FBXdecode(small.data(), 50, ok.data(), (uint32_t)ok.size(), nullptr), 0);
    EXPECT_EQ(small[0], 0xEE);
}

TEST(Fbx, EncoderRoundTrips) {
    const FbxEncodeOptions options[] = {
        {},
        {.blockSize = 700},
        {.blockSize = 1, .endPadding = 63, .noOps = true},
        {.matches = false},
        {.blockSize = 20000, .endPadding = 5, .noOps = true},
    };
    const size_t sizes[] = {0, 1, 2, 3, 257, 258, 16641, 16642, 70000};
    for (const FbxEncodeOptions& o : options) {
        for (size_t n : sizes) {
            const Bytes data = mixedData(n, (unsigned)n);
            const Bytes packed = FBXencode(data.data(), data.size(), o);
            EXPECT_EQ(decode(packed), std::string(data.begin(), data.end())) << n << " block " << o.blockSize;
        }
    }
    // Every data size a stream of that length could produce stays within the bound.
    const Bytes runs(200000, 'r');
    const Bytes packed = FBXencode(runs);
    EXPECT_GE(FBXmaxOutput((uint32_t)packed.size()), runs.size());
    EXPECT_EQ(decode(packed).size(), runs.size());
}
