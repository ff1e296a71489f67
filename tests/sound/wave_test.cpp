// The WAV parser against well-formed files and the faults it must refuse or bound.
#include "sndwriter.h"
#include "sound/wave.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A 16-byte PCM format chunk with tag 1 and a block align that fits the channels and bits, so a
// refused case built from it fails for the one argument that is out of range.
SndBytes fmtPcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    return WAVchunk("fmt ", WAVfmtBody(1, channels, rate, bits));
}
// The content is never compared, so the byte count is what matters. It may be odd or end inside a
// frame.
SndBytes data(size_t bytes) { return WAVchunk("data", SndBytes(bytes, 0x11)); }

TEST(Wave, FormatsAndFaults) {
    // The last argument of WAVchunk replaces the size written in the chunk header: 1000 over a
    // body of 10 bytes. At 4 bytes a frame those 10 bytes hold 2 whole frames, hence the 8
    // expected of this file below.
    SndBytes truncated = WAVriff({fmtPcm(2, 44100, 16), WAVchunk("data", SndBytes(10, 0), 1000)});
    struct Case {
        const char* what;
        SndBytes file;
        // The exact return value of WAVparse: 1 for a file it accepts, 0 for one it refuses.
        int ok;
        // The size after cutting to the file's end and to whole frames, so 402 bytes of 4-byte
        // frames give 400. Refused files carry a 0 here that is not looked at.
        uint32_t pcmBytes;
    } cases[] = {
        {"16-bit stereo", WAVriff({fmtPcm(2, 44100, 16), data(400)}), 1, 400},
        {"8-bit mono at 11025", WAVriff({fmtPcm(1, 11025, 8), data(7)}), 1, 7},
        {"8 channels", WAVriff({fmtPcm(8, 48000, 16), data(160)}), 1, 160},
        {"chunks between fmt and data",
         WAVriff({WAVchunk("LIST", SndBytes(6, 1)), fmtPcm(1, 22050, 16), WAVchunk("fact", SndBytes(4, 0)), data(8)}), 1,
         8},
        {"extensible PCM",
         WAVriff({WAVchunk("fmt ", WAVfmtBody(0xFFFE, 6, 48000, 16, -1, WAVextensible(16, 0x3F, true))), data(120)}), 1,
         120},
        {"extensible float", WAVriff({WAVchunk("fmt ", WAVfmtBody(0xFFFE, 2, 48000, 16, -1, WAVextensible(16, 3, false))),
                                      data(40)}), 0, 0},
        {"extensible without its extension", WAVriff({WAVchunk("fmt ", WAVfmtBody(0xFFFE, 2, 48000, 16)), data(40)}), 0, 0},
        {"IEEE float tag", WAVriff({WAVchunk("fmt ", WAVfmtBody(3, 2, 44100, 32)), data(80)}), 0, 0},
        {"ADPCM tag", WAVriff({WAVchunk("fmt ", WAVfmtBody(2, 1, 22050, 4, 256)), data(512)}), 0, 0},
        {"24 bits", WAVriff({fmtPcm(2, 44100, 24), data(60)}), 0, 0},
        {"no channels", WAVriff({fmtPcm(0, 44100, 16), data(60)}), 0, 0},
        {"9 channels", WAVriff({fmtPcm(9, 44100, 16), data(180)}), 0, 0},
        {"block align not channels x bits / 8",
         WAVriff({WAVchunk("fmt ", WAVfmtBody(1, 2, 44100, 16, 2)), data(40)}), 0, 0},
        {"rate 0", WAVriff({fmtPcm(2, 0, 16), data(40)}), 0, 0},
        {"rate 4 GHz", WAVriff({fmtPcm(2, 4000000000u, 16), data(40)}), 0, 0},
        {"fmt of 14 bytes", WAVriff({WAVchunk("fmt ", SndBytes(14, 1)), data(40)}), 0, 0},
        {"fmt longer than the file", WAVriff({WAVchunk("fmt ", WAVfmtBody(1, 2, 44100, 16), 4000)}), 0, 0},
        {"data before fmt", WAVriff({data(40), fmtPcm(2, 44100, 16)}), 0, 0},
        {"no data", WAVriff({fmtPcm(2, 44100, 16)}), 0, 0},
        {"no fmt", WAVriff({data(40)}), 0, 0},
        {"a chunk size that jumps past the file",
         WAVriff({WAVchunk("junk", SndBytes(4, 0), 0xFFFFFFF0u), fmtPcm(2, 44100, 16), data(40)}), 0, 0},
        {"empty data", WAVriff({fmtPcm(2, 44100, 16), data(0)}), 0, 0},
        {"less than a frame of data", WAVriff({fmtPcm(2, 44100, 16), data(3)}), 0, 0},
        {"a partial last frame is dropped", WAVriff({fmtPcm(2, 44100, 16), data(402)}), 1, 400},
        // The data chunk says 1000 bytes, the file holds 10: the whole frames there stay.
        {"data longer than the file", truncated, 1, 8},
        {"not RIFF", SndBytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, 0},
        {"not WAVE", SndBytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 0, 0},
        {"too short", SndBytes{'R', 'I', 'F', 'F'}, 0, 0},
    };
    for (const Case& c : cases) {
        // Zeroed for each file, so a result left by the case before cannot satisfy the checks.
        WaveInfo w{};
        // A wrong verdict ends the test here, as the fields read below mean nothing without a
        // successful parse.
        ASSERT_EQ(WAVparse(c.file.data(), (uint32_t)c.file.size(), &w), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(w.pcmBytes, c.pcmBytes) << c.what;
        EXPECT_LE(w.pcmOffset + w.pcmBytes, c.file.size()) << c.what;
        // A chunk header is 8 bytes, a 4-byte id and a 4-byte size, so the byte 8 before the
        // samples is the first letter of "data". The other chunks used in accepted files start
        // with 'f' or 'L', which shows up an offset into the wrong chunk.
        EXPECT_EQ(c.file[w.pcmOffset - 8], 'd') << c.what;  // the data chunk's own bytes
    }
}

TEST(Wave, TheFormatKeepsAtMost22ExtensionBytesAndNoneFromBeyondItsChunk) {
    // cbSize 30: 22 of them are kept (40 bytes of format in all).
    SndBytes ext = WAVextensible(16, 0x33, true);
    // The extension begins with cbSize, low byte first. Changing byte 0 claims 30 bytes, and the 8
    // appended next make the chunk really hold them, so the limit is tested rather than a short
    // chunk.
    ext[0] = 30;
    ext.insert(ext.end(), 8, 0xEE);
    SndBytes f = WAVriff({WAVchunk("fmt ", WAVfmtBody(0xFFFE, 4, 44100, 16, -1, ext)), data(32)});
    WaveInfo w{};
    ASSERT_EQ(WAVparse(f.data(), (uint32_t)f.size(), &w), 1);
    // 22 is what the extensible layout defines: 2 bytes of valid bits, 4 of channel mask and a
    // 16-byte subformat. With the 18 bytes before them that makes the 40.
    EXPECT_EQ(w.format.cbSize, 22);
    EXPECT_EQ(w.format.channelMask, 0x33u);
    EXPECT_EQ(w.format.validBits, 16);
    EXPECT_EQ(w.format.channels, 4);

    // A 16-byte PCM chunk has no cbSize: the bytes of the next chunk are not taken for one.
    f = WAVriff({fmtPcm(2, 44100, 16), data(32)});
    // The same w is used again on purpose: it still holds cbSize 22 and mask 0x33, so the zeros
    // expected below also show that a parse leaves nothing from an earlier one.
    ASSERT_EQ(WAVparse(f.data(), (uint32_t)f.size(), &w), 1);
    // Read past the chunk, the "da" of the next id would give a cbSize of 0x6164, or 24932.
    EXPECT_EQ(w.format.cbSize, 0);
    EXPECT_EQ(w.format.formatTag, 1);
    EXPECT_EQ(w.format.blockAlign, 4);
    EXPECT_EQ(w.format.samplesPerSec, 44100u);
    EXPECT_EQ(w.format.channelMask, 0u);
}

TEST(Wave, BuiltFormatsForMoreThanTwoChannelsAreExtensible) {
    struct Case {
        int channels;
        uint16_t tag;
        // One bit for each speaker, so 0x33 has four bits set and 0x3F six. Three channels get the
        // extensible tag but no speaker positions.
        uint32_t mask;
    } cases[] = {{1, 1, 0}, {2, 1, 0}, {3, 0xFFFE, 0}, {4, 0xFFFE, 0x33}, {6, 0xFFFE, 0x3F}, {8, 0xFFFE, 0xFF}};
    for (const Case& c : cases) {
        WaveFormat f = WAVmakeFormat(c.channels, 16, 44100);
        EXPECT_EQ(f.formatTag, c.tag);
        EXPECT_EQ(f.channelMask, c.mask);
        EXPECT_EQ(f.blockAlign, c.channels * 2);
        // Frames a second times bytes a frame: 44100 x 12 = 529200 for six channels.
        EXPECT_EQ(f.avgBytesPerSec, 44100u * c.channels * 2);
        // What the builder makes must also pass the playability check, including three channels
        // with mask 0.
        EXPECT_TRUE(WAVplayable(f, nullptr)) << c.channels;
    }
}

}  // namespace

namespace {

// KESTREL_WRITE_SEEDS=DIR writes the fuzzers' seed files: DIR/wave and DIR/oggopen.
TEST(SoundSeeds, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("KESTREL_WRITE_SEEDS");
    // An ordinary test run stops here and writes nothing. An empty value counts as unset, which
    // keeps the folders below from landing at the file system's root.
    if (!dir || !*dir) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    const std::string d = dir;
    // An output stream does not create folders, so both must exist before the first write. Folders
    // already there are no error.
    std::filesystem::create_directories(d + "/wave");
    std::filesystem::create_directories(d + "/oggopen");
    // Binary mode keeps line-end bytes in the samples unchanged on each platform, and a seed of
    // the same name is replaced.
    auto write = [](const std::string& path, const SndBytes& b) {
        std::ofstream f(path, std::ios::binary);
        f.write((const char*)b.data(), (std::streamsize)b.size());
    };
    write(d + "/wave/stereo16.wav", WAVfile(2, 44100, 16, SNDtone(2, 64, 44100)));
    write(d + "/wave/mono8.wav", WAVfile(1, 11025, 8, SNDtone(1, 64, 11025)));
    write(d + "/wave/extensible.wav",
          WAVriff({WAVchunk("LIST", SndBytes(4, 0)),
                   WAVchunk("fmt ", WAVfmtBody(0xFFFE, 4, 48000, 16, -1, WAVextensible(16, 0x33, true))),
                   WAVchunk("data", WAVpcm(SNDtone(4, 16, 48000), 16))}));
    // Near those: more channels and depths, chunks in other places, headers at their limits.
    write(d + "/wave/stereo8.wav", WAVfile(2, 22050, 8, SNDtone(2, 32, 22050)));
    // One 16-bit mono frame is 2 bytes of samples, the least such a file can hold without being
    // empty.
    write(d + "/wave/mono16_one_frame.wav", WAVfile(1, 8000, 16, SNDtone(1, 1, 8000)));
    write(d + "/wave/six16_extensible.wav",
          WAVriff({WAVchunk("fmt ", WAVfmtBody(0xFFFE, 6, 44100, 16, -1, WAVextensible(16, 0x3F, true))),
                   WAVchunk("data", WAVpcm(SNDtone(6, 8, 44100), 16))}));
    write(d + "/wave/eight8_extensible.wav",
          WAVriff({WAVchunk("fmt ", WAVfmtBody(0xFFFE, 8, 11025, 8, -1, WAVextensible(8, 0xFF, true))),
                   WAVchunk("data", WAVpcm(SNDtone(8, 8, 11025), 8))}));
    // RIFF pads an odd body to an even length, so the sizes 3 and 5 aim at the step from one chunk
    // to the next, both before and after the format.
    write(d + "/wave/odd_chunks.wav",
          WAVriff({WAVchunk("JUNK", SndBytes(3, 0)), WAVchunk("fmt ", WAVfmtBody(1, 2, 32000, 16)),
                   WAVchunk("LIST", SndBytes(5, 1)), WAVchunk("data", WAVpcm(SNDtone(2, 40, 32000), 16))}));
    // Unlike the refused case above, a second data chunk follows the format, so a parser that
    // passes over the first still has samples to find.
    write(d + "/wave/data_before_fmt.wav",
          WAVriff({WAVchunk("data", WAVpcm(SNDtone(1, 8, 22050), 16)), WAVchunk("fmt ", WAVfmtBody(1, 1, 22050, 16)),
                   WAVchunk("data", WAVpcm(SNDtone(1, 8, 22050), 16))}));
    // The header claims 4096 bytes over 8 frames of 2 bytes, 16 in all.
    write(d + "/wave/data_size_past_end.wav",
          WAVriff({WAVchunk("fmt ", WAVfmtBody(1, 1, 44100, 16)), WAVchunk("data", WAVpcm(SNDtone(1, 8, 44100), 16), 4096)}));
    // The Ogg seeds are kept short: 2000 frames at 22050 Hz last about 0.09 s.
    write(d + "/oggopen/mono.ogg", OGGfile(1, 22050, SNDtone(1, 2000, 22050), 0.0f));
    write(d + "/oggopen/stereo.ogg", OGGfile(2, 44100, SNDtone(2, 3000, 44100), 0.0f));
}

}  // namespace
