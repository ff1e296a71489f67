// FBX decoding of an 800x600x4 picture beside zlib's inflate of the same picture and a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "fbxenc.h"
#include "files/fbx.h"
#include "pairs.h"

namespace {

// A picture like a game background: smooth gradients, flat shapes, a noisy patch.
const std::vector<uint8_t>& picture() {
    // Built on the first call and shared by the three benchmarks; the fixed seed gives the same
    // bytes in each run.
    static const std::vector<uint8_t> pic = [] {
        const int w = 800, h = 600;
        std::vector<uint8_t> p((size_t)w * h * 4);
        std::mt19937 rng(7);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                uint8_t* px = &p[((size_t)y * w + x) * 4];
                px[0] = (uint8_t)(x * 255 / w);
                px[1] = (uint8_t)(y * 255 / h);
                px[2] = (uint8_t)((x + y) / 6);
                px[3] = 255;
                // Blocks of 100x75 pixels, every third one along a row or column flat grey, give
                // the coders long repeats.
                if ((x / 100 + y / 75) % 3 == 0) px[0] = px[1] = px[2] = 0x40;
                // Runs after the grey blocks so that the noise also covers them; the XOR changes
                // just the low four bits of two channels.
                if (x > 500 && y > 350) {
                    px[0] ^= (uint8_t)(rng() & 15);
                    px[1] ^= (uint8_t)(rng() & 15);
                }
            }
        }
        return p;
    }();
    return pic;
}

void BM_FbxDecode(benchmark::State& state) {
    const std::vector<uint8_t>& pic = picture();
    const std::vector<uint8_t> packed = FBXencode(pic);
    std::vector<uint8_t> out(pic.size());
    for (auto _ : state) {
        uint32_t produced = 0;
        FBXdecode(out.data(), (uint32_t)out.size(), packed.data(), (uint32_t)packed.size(), &produced);
        benchmark::DoNotOptimize(out.data());
    }
    // Compared outside the timed loop, so the check costs no measured time; it sees the output of
    // the last iteration.
    if (out != pic) state.SkipWithError("round trip differs");
    // Counts unpacked bytes, as the other two benchmarks do, so the rates compare directly
    // whatever the packed size.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pic.size());
    state.counters["packed/size"] = (double)packed.size() / (double)pic.size();
}
BENCHMARK(BM_FbxDecode);

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t>& pic = picture();
    // Starts as the worst-case capacity; compress2 replaces it with the real length. The vector
    // keeps its larger size, so the code below uses packedSize, not packed.size().
    uLongf packedSize = compressBound(pic.size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, pic.data(), pic.size(), 6);
    std::vector<uint8_t> out(pic.size());
    for (auto _ : state) {
        // uncompress reads n as the room in out and overwrites it with the length produced, so it
        // is set afresh each iteration.
        uLongf n = out.size();
        uncompress(out.data(), &n, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pic.size());
    state.counters["packed/size"] = (double)packedSize / (double)pic.size();
}
BENCHMARK(BM_ZlibInflate);

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t>& pic = picture();
    std::vector<uint8_t> out(pic.size());
    for (auto _ : state) {
        std::memcpy(out.data(), pic.data(), pic.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pic.size());
    state.counters["packed/size"] = 1.0;
}
BENCHMARK(BM_Memcpy);

}  // namespace

// Each pair repeats the registered benchmark names as strings; renaming a function means changing
// them here too.
int main(int argc, char** argv) {
    return BENCHmain(argc, argv, {{"FBX decode / zlib inflate", "BM_FbxDecode", "BM_ZlibInflate"},
                                  {"FBX decode / memcpy", "BM_FbxDecode", "BM_Memcpy"}});
}
