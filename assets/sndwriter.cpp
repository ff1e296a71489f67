/*
 * Builds WAV and Ogg Vorbis images in memory, decodes Ogg back to samples and makes a test tone.
 * WAV files are nested from the inside out: WAVfmtBody and WAVpcm make bodies, WAVchunk labels
 * them and WAVriff wraps the chunks. OGGfile pushes samples through libvorbis into Ogg pages, and
 * OGGdecodeAll reads such an image through callbacks over a position in memory. Samples pass
 * between them as interleaved 16-bit values.
 */
#include "sndwriter.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace {
void put32(SndBytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
void put16(SndBytes& b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void append(SndBytes& b, const SndBytes& more) { b.insert(b.end(), more.begin(), more.end()); }
}  // namespace

// id must have at least four characters. A sizeField of 0 or more is stored in place of the true
// size, while the body is written whole.
SndBytes WAVchunk(const char* id, const SndBytes& body, int64_t sizeField) {
    SndBytes b(id, id + 4);
    put32(b, sizeField >= 0 ? (uint32_t)sizeField : (uint32_t)body.size());
    append(b, body);
    return b;
}

SndBytes WAVriff(const std::vector<SndBytes>& chunks) {
    SndBytes body{'W', 'A', 'V', 'E'};
    for (const SndBytes& c : chunks) append(body, c);
    SndBytes b{'R', 'I', 'F', 'F'};
    // Counts WAVE and the chunks but not the 8 bytes of RIFF and this size.
    put32(b, (uint32_t)body.size());
    append(b, body);
    return b;
}

SndBytes WAVfmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign,
                    const SndBytes& extension) {
    uint16_t align = blockAlign >= 0 ? (uint16_t)blockAlign : (uint16_t)(channels * bits / 8);
    SndBytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    // Follows a given block align too. By default 44100 Hz with 2 channels of 16 bits gives align
    // 4 and 176400 bytes per second.
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    append(b, extension);
    return b;
}

SndBytes WAVextensible(uint16_t validBits, uint32_t mask, bool pcm) {
    static const uint8_t kPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    SndBytes b;
    put16(b, 22);
    put16(b, validBits);
    put32(b, mask);
    b.insert(b.end(), kPcm, kPcm + 16);
    // Offset 8 is the first sub-format byte, after cbSize, valid bits and mask (2 + 2 + 4).
    if (!pcm) b[8] = 0x03;  // IEEE float
    return b;
}

SndBytes WAVpcm(const std::vector<int16_t>& samples, int bits) {
    SndBytes b;
    for (int16_t s : samples) {
        // 8-bit WAV samples are unsigned: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        if (bits == 8) b.push_back((uint8_t)((s >> 8) + 128));
        else put16(b, (uint16_t)s);
    }
    return b;
}

SndBytes WAVfile(int channels, int rate, int bits, const std::vector<int16_t>& samples) {
    return WAVriff({WAVchunk("fmt ", WAVfmtBody(1, (uint16_t)channels, (uint32_t)rate, (uint16_t)bits)),
                    WAVchunk("data", WAVpcm(samples, bits))});
}

SndBytes OGGfile(int channels, int rate, const std::vector<int16_t>& samples, float quality) {
    SndBytes out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 12345);  // a fixed serial: the same samples give the same file
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    // The three headers must come first, in this order; the flush below ends their last page so
    // that sound starts on a fresh one.
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &og)) emit(og);
    const size_t frames = samples.size() / (size_t)channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(4096, frames - done);
        if (n == 0) {
            // Zero samples tell libvorbis that the input has ended, and it marks the last packet
            // as end of stream.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++) buf[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, (int)n);
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // Writes out what is still held and ends the loop even when no page carried the end mark.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) {
                emit(og);
                if (ogg_page_eos(&og)) eos = true;
            }
            eos = true;
        }
    }
    // The block and the analysis state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

namespace {
// A read position over bytes it does not own; pos stays within 0..size, which memRead relies on
// for its subtraction.
struct Mem {
    const SndBytes* b;
    size_t pos;
};
size_t memRead(void* p, size_t s, size_t n, void* src) {
    Mem* m = (Mem*)src;
    size_t k = std::min(s * n, m->b->size() - m->pos);
    std::memcpy(p, m->b->data() + m->pos, k);
    m->pos += k;
    return k;
}
int memSeek(void* src, ogg_int64_t off, int whence) {
    Mem* m = (Mem*)src;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)m->pos : (int64_t)m->b->size();
    int64_t to = base + off;
    // The end itself is allowed, since vorbisfile seeks there to learn the length.
    if (to < 0 || to > (int64_t)m->b->size()) return -1;
    m->pos = (size_t)to;
    return 0;
}
long memTell(void* src) { return (long)((Mem*)src)->pos; }
}  // namespace

bool OGGdecodeAll(const SndBytes& image, std::vector<int16_t>* samples, int* channels, int* rate) {
    Mem m{&image, 0};
    OggVorbis_File vf;
    ov_callbacks cb = {memRead, memSeek, nullptr, memTell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) < 0) return false;
    vorbis_info* vi = ov_info(&vf, -1);
    if (channels) *channels = vi->channels;
    if (rate) *rate = (int)vi->rate;
    samples->clear();
    char buf[8192];
    int bs = 0;
    long r;
    // The arguments ask for little-endian, 2-byte, signed samples. r counts bytes, so r / 2 values
    // are appended; a negative r ends the loop and gives false, with the samples so far kept.
    while ((r = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bs)) > 0) {
        const int16_t* s = (const int16_t*)buf;
        samples->insert(samples->end(), s, s + r / 2);
    }
    ov_clear(&vf);
    return r == 0;
}

std::vector<int16_t> SNDtone(int channels, int frames, int rate) {
    std::vector<int16_t> s((size_t)frames * channels);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) {
            double t = (double)i / rate;
            // Channel 0 has 440 Hz, channel 1 550 Hz. The peaks add up to at most 0.37 * 32767,
            // about 12124, so the cast below cannot overflow.
            double v = 0.25 * std::sin(2 * M_PI * (440.0 + 110 * c) * t) + 0.12 * std::sin(2 * M_PI * 1234.5 * t);
            s[(size_t)i * channels + c] = (int16_t)std::lround(v * 32767);
        }
    return s;
}
