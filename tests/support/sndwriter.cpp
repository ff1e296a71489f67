/*
 * Makes test sounds in memory: FIXsine computes samples, and FIXwav or FIXogg wraps them in a file
 * format. SNDFIXwriteDemoSounds joins these steps and writes the results under a game folder.
 * Samples are interleaved throughout, so a frame is one sample for each channel and an index is
 * frame * channels + channel.
 */
#include "sndwriter.h"
#include "base/checked.h"

#include <vorbis/vorbisenc.h>
#include <cmath>
#include <cstring>

Bytes FIXwav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
    const uint32_t data = (uint32_t)(samples.size() * 2);
    Bytes b(44 + data);
    uint8_t* p = b.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk head: one sample gives 2 data bytes, a size of
    // 38 and a file of 46 bytes.
    WRu32(p + 4, 36 + data);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    WRu32(p + 16, 16);
    WRu16(p + 20, 1);
    WRu16(p + 22, channels);
    WRu32(p + 24, rate);
    WRu32(p + 28, rate * channels * 2);
    WRu16(p + 32, (uint16_t)(channels * 2));
    WRu16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    WRu32(p + 40, data);
    if (data) std::memcpy(p + 44, samples.data(), data);
    return b;
}

Bytes FIXogg(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples, float quality) {
    Bytes out;
    // Checked first because the frame count below divides by channels, and while there is no
    // encoder state to release.
    if (channels == 0) return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, (long)rate, quality) != 0) {
        // After a refusal only vi has been set up, so it alone is cleared.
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
    ogg_stream_init(&os, 1);
    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    // Flushing forces the three header packets out even when they do not fill a page, so the audio
    // begins on a new page, as Ogg Vorbis requires.
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);
    // An incomplete last frame is dropped: 5 stereo samples give 2 frames.
    const size_t frames = samples.size() / channels;
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - at);
        if (n == 0) {
            // Writing zero frames tells the encoder that the input has ended. It then marks its
            // last packet, and the page carrying that mark ends the outer loop. Empty input comes
            // straight here.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; i++)
                for (uint16_t c = 0; c < channels; c++) buf[c][i] = samples[(at + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, (int)n);
            at += n;
        }
        // One write may complete no block or several, so blocks, packets and pages are each
        // drained until none is left.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    put(pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
    }
    // Released in reverse order of set-up: the block refers to the dsp state, and that to vi, so
    // vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<int16_t> FIXsine(uint32_t rate, uint16_t channels, double hz, uint32_t frames, int16_t amplitude) {
    std::vector<int16_t> s((size_t)frames * channels);
    for (uint32_t i = 0; i < frames; i++) {
        const auto v = (int16_t)std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate));
        for (uint16_t c = 0; c < channels; c++) s[(size_t)i * channels + c] = v;
    }
    return s;
}

void SNDFIXwriteDemoSounds(const std::string& gameDir) {
    // A tune of four notes, each a whole number of periods long (25200 frames holds
    // periods of 100, 80, 70 and 90 frames), so that it loops without a click.
    const double notes[4] = {441.0, 551.25, 630.0, 490.0};
    std::vector<int16_t> tune;
    for (double hz : notes) {
        const std::vector<int16_t> n = FIXsine(44100, 2, hz, 25200, 6000);
        tune.insert(tune.end(), n.begin(), n.end());
    }
    FIXwrite(gameDir, "Sound/bgm.ogg", FIXogg(44100, 2, tune, 0.4f));
    // A short falling pop.
    std::vector<int16_t> pop(4410);
    for (size_t i = 0; i < pop.size(); i++) {
        // The phase (1200 - 3000t)t gives a pitch of 1200 - 6000t Hz, which falls to 0 at 0.2 s,
        // just where the 4410 samples end. The envelope fades out over the same span, so the sound
        // stops without a click.
        const double t = (double)i / 22050, env = 1.0 - (double)i / pop.size();
        pop[i] = (int16_t)std::lround(12000 * env * std::sin(2 * M_PI * (1200 - 3000 * t) * t));
    }
    FIXwrite(gameDir, "Sound/SEpop.WAV", FIXwav(22050, 1, pop));
}
