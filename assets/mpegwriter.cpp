extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "mpegwriter.h"

#include <cmath>
#include <cstring>

// Red runs from 32 to 224 and blue is 256 - red: with 25 frames, frame 12 gives 32 + 12 * 192 / 24
// = 128 for both. A single frame takes 128, which avoids dividing by zero.
uint32_t MPGcolour(int frame, int frames) {
    const int r = frames > 1 ? 32 + frame * 192 / (frames - 1) : 128;
    const int g = (frame & 1) ? 160 : 64;
    const int b = 224 - (r - 32);
    return (uint32_t)(r << 16 | g << 8 | b);
}

namespace {

// Owns the contexts MPGmovie has allocated so far, so its early returns need no cleanup. The
// streams belong to fmt and go with it.
struct Writer {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* v = nullptr;
    AVCodecContext* a = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    ~Writer() {
        avcodec_free_context(&v);
        avcodec_free_context(&a);
        if (fmt) {
            // avformat_free_context does not release pb, so an output buffer still open here is
            // closed and freed first.
            if (fmt->pb) {
                uint8_t* buf = nullptr;
                avio_close_dyn_buf(fmt->pb, &buf);
                av_free(buf);
            }
            avformat_free_context(fmt);
        }
    }
};

// Feeds one frame to an encoder and writes the packets it has ready; a null f flushes the encoder.
// The loop ends when the encoder wants more input or is finished.
bool drain(Writer& w, AVCodecContext* c, AVStream* st, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    AVPacket* p = av_packet_alloc();
    while (avcodec_receive_packet(c, p) == 0) {
        // Packets come in the encoder's time base, and the muxer may have chosen another for the
        // stream in avformat_write_header: at 1/90000, picture 1 of a 25 fps movie gets 3600.
        av_packet_rescale_ts(p, c->time_base, st->time_base);
        p->stream_index = st->index;
        if (av_interleaved_write_frame(w.fmt, p) < 0) {
            av_packet_free(&p);
            return false;
        }
    }
    av_packet_free(&p);
    return true;
}

}  // namespace

// Opens the encoders, copies their parameters to the streams, writes the header, then alternates
// pictures with the sound they span. Failing to encode or mux gives an empty vector. fps must be
// positive, as it divides below, and picture must be set.
std::vector<uint8_t> MPGmovie(const MpegMovie& movie) {
    Writer w;
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_alloc_output_context2(&w.fmt, nullptr, movie.container, nullptr) < 0) return {};
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vc) return {};
    w.v = avcodec_alloc_context3(vc);
    w.v->width = movie.width;
    w.v->height = movie.height;
    w.v->time_base = AVRational{1, movie.fps};
    w.v->framerate = AVRational{movie.fps, 1};
    w.v->pix_fmt = AV_PIX_FMT_YUV420P;
    w.v->gop_size = movie.gop;
    w.v->max_b_frames = 0;
    w.v->bit_rate = movie.bitRate;
    w.v->flags |= AV_CODEC_FLAG_BITEXACT;  // the same frames give the same bytes on every build
    // Has to be set before avcodec_open2, where the encoder decides whether its headers go into
    // extradata.
    if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) w.v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.v, vc, nullptr) < 0) return {};
    w.vs = avformat_new_stream(w.fmt, nullptr);
    avcodec_parameters_from_context(w.vs->codecpar, w.v);
    w.vs->time_base = w.v->time_base;
    if (movie.sound) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!ac) return {};
        w.a = avcodec_alloc_context3(ac);
        w.a->sample_rate = 44100;
        w.a->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&w.a->ch_layout, &stereo);
        w.a->bit_rate = 192000;
        w.a->flags |= AV_CODEC_FLAG_BITEXACT;
        w.a->time_base = AVRational{1, 44100};
        if (avcodec_open2(w.a, ac, nullptr) < 0) return {};
        w.as = avformat_new_stream(w.fmt, nullptr);
        avcodec_parameters_from_context(w.as->codecpar, w.a);
        w.as->time_base = w.a->time_base;
    }
    w.fmt->flags |= AVFMT_FLAG_BITEXACT;
    // The header goes straight to pb, so the memory buffer has to exist first.
    if (avio_open_dyn_buf(&w.fmt->pb) < 0) return {};
    if (avformat_write_header(w.fmt, nullptr) < 0) return {};

    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = movie.width;
    f->height = movie.height;
    av_frame_get_buffer(f, 0);
    AVFrame* af = nullptr;
    int64_t samplesDone = 0;
    if (w.a) {
        af = av_frame_alloc();
        af->format = AV_SAMPLE_FMT_S16;
        // The frame size is set by avcodec_open2; MP2 takes 1152 samples per channel.
        af->nb_samples = w.a->frame_size;
        af->sample_rate = 44100;
        av_channel_layout_copy(&af->ch_layout, &w.a->ch_layout);
        av_frame_get_buffer(af, 0);
    }
    MpegPicture pic{movie.width, movie.height, f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1]};
    bool ok = true;
    for (int i = 0; i < movie.frames && ok; i++) {
        av_frame_make_writable(f);
        movie.picture(i, pic);
        f->pts = i;
        ok = drain(w, w.v, w.vs, f);
        // The sound up to the end of this picture.
        const int64_t until = (int64_t)(i + 1) * 44100 / movie.fps;
        // Sound goes in whole encoder frames: at 25 fps picture 0 ends at sample 1764 and gets one
        // frame of 1152, picture 1 ends at 3528 and gets two, up to 3456. A tail shorter than a
        // frame after the last picture is not written.
        while (ok && af && samplesDone + af->nb_samples <= until) {
            av_frame_make_writable(af);
            movie.sound(samplesDone, af->nb_samples, reinterpret_cast<int16_t*>(af->data[0]));
            af->pts = samplesDone;
            samplesDone += af->nb_samples;
            ok = drain(w, w.a, w.as, af);
        }
    }
    // Delayed packets must leave both encoders before the trailer closes the file.
    if (ok) ok = drain(w, w.v, w.vs, nullptr);
    if (ok && w.a) ok = drain(w, w.a, w.as, nullptr);
    av_frame_free(&f);
    av_frame_free(&af);
    if (!ok || av_write_trailer(w.fmt) < 0) return {};
    uint8_t* buf = nullptr;
    const int n = avio_close_dyn_buf(w.fmt->pb, &buf);
    // buf now belongs to this function; clearing pb keeps ~Writer from closing it again.
    w.fmt->pb = nullptr;
    std::vector<uint8_t> out(buf, buf + (n > 0 ? n : 0));
    av_free(buf);
    return out;
}

// stride counts pixels, the pitches count bytes. Nothing is clipped, so the block has to lie
// inside the picture.
void MPGfillRGB(const MpegPicture& pic, int x0, int y0, int w, int h, const uint32_t* rgb, int stride) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t c = rgb[(size_t)y * stride + x];
            const double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            // Limited range: black gives 16 and white 16 + 0.859 * 255 = 235, so the byte cannot
            // overflow.
            pic.y[(y0 + y) * pic.yPitch + x0 + x] = (uint8_t)std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        }
    // Chroma from the mean of each 2 x 2 block.
    for (int y = 0; y < h / 2; y++)
        for (int x = 0; x < w / 2; x++) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; k++) {
                const uint32_t c = rgb[(size_t)(2 * y + k / 2) * stride + 2 * x + k % 2];
                r += (c >> 16 & 0xFF) / 4.0;
                g += (c >> 8 & 0xFF) / 4.0;
                b += (c & 0xFF) / 4.0;
            }
            const int at = (y0 / 2 + y) * pic.cPitch + x0 / 2 + x;
            pic.u[at] = (uint8_t)std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b);
            pic.v[at] = (uint8_t)std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b);
        }
}

std::vector<uint8_t> MPGfile(const MpegFixture& fixture) {
    MpegMovie movie;
    movie.width = fixture.width;
    movie.height = fixture.height;
    movie.frames = fixture.frames;
    movie.fps = fixture.fps;
    movie.container = fixture.container;
    movie.picture = [&](int i, const MpegPicture& pic) {
        const uint32_t c = MPGcolour(i, fixture.frames);
        const double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        // The weights of MPGfillRGB, worked out once for a flat picture: frame 0 of 25 is 32, 64,
        // 224 and gives Y 78, U 203, V 103.
        const int Y = (int)std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        const int U = (int)std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b);
        const int V = (int)std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b);
        for (int y = 0; y < pic.height; y++) std::memset(pic.y + y * pic.yPitch, Y, pic.width);
        for (int y = 0; y < pic.height / 2; y++) {
            std::memset(pic.u + y * pic.cPitch, U, pic.width / 2);
            std::memset(pic.v + y * pic.cPitch, V, pic.width / 2);
        }
    };
    if (fixture.sound)
        movie.sound = [](int64_t first, int n, int16_t* s) {
            for (int k = 0; k < n; k++) {
                // The phase comes from the absolute sample number, so the tone runs on without a
                // jump between calls.
                const int16_t v = (int16_t)std::lround(12000 * std::sin(2 * M_PI * 440 * (first + k) / 44100.0));
                s[2 * k] = s[2 * k + 1] = v;
            }
        };
    return MPGmovie(movie);
}
