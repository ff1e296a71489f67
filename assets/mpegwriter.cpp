extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "mpegwriter.h"

#include <cmath>
#include <cstring>

uint32_t MPGcolour(int frame, int frames) {
    const int r = frames > 1 ? 32 + frame * 192 / (frames - 1) : 128;
    const int g = (frame & 1) ? 160 : 64;
    const int b = 224 - (r - 32);
    return (uint32_t)(r << 16 | g << 8 | b);
}

namespace {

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
            if (fmt->pb) {
                uint8_t* buf = nullptr;
                avio_close_dyn_buf(fmt->pb, &buf);
                av_free(buf);
            }
            avformat_free_context(fmt);
        }
    }
};

bool drain(Writer& w, AVCodecContext* c, AVStream* st, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    AVPacket* p = av_packet_alloc();
    while (avcodec_receive_packet(c, p) == 0) {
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

std::vector<uint8_t> MPGfile(const MpegFixture& fixture) {
    Writer w;
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_alloc_output_context2(&w.fmt, nullptr, fixture.container, nullptr) < 0) return {};
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vc) return {};
    w.v = avcodec_alloc_context3(vc);
    w.v->width = fixture.width;
    w.v->height = fixture.height;
    w.v->time_base = AVRational{1, fixture.fps};
    w.v->framerate = AVRational{fixture.fps, 1};
    w.v->pix_fmt = AV_PIX_FMT_YUV420P;
    w.v->gop_size = 5;
    w.v->max_b_frames = 0;
    w.v->bit_rate = 2000000;
    w.v->flags |= AV_CODEC_FLAG_BITEXACT;  // the same frames give the same bytes on every build
    if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) w.v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.v, vc, nullptr) < 0) return {};
    w.vs = avformat_new_stream(w.fmt, nullptr);
    avcodec_parameters_from_context(w.vs->codecpar, w.v);
    w.vs->time_base = w.v->time_base;
    if (fixture.sound) {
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
    if (avio_open_dyn_buf(&w.fmt->pb) < 0) return {};
    if (avformat_write_header(w.fmt, nullptr) < 0) return {};

    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = fixture.width;
    f->height = fixture.height;
    av_frame_get_buffer(f, 0);
    AVFrame* af = nullptr;
    int64_t samplesDone = 0;
    if (w.a) {
        af = av_frame_alloc();
        af->format = AV_SAMPLE_FMT_S16;
        af->nb_samples = w.a->frame_size;
        af->sample_rate = 44100;
        av_channel_layout_copy(&af->ch_layout, &w.a->ch_layout);
        av_frame_get_buffer(af, 0);
    }
    bool ok = true;
    for (int i = 0; i < fixture.frames && ok; i++) {
        const uint32_t c = MPGcolour(i, fixture.frames);
        const double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        const int Y = (int)std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        const int U = (int)std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b);
        const int V = (int)std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b);
        av_frame_make_writable(f);
        for (int y = 0; y < fixture.height; y++) std::memset(f->data[0] + y * f->linesize[0], Y, fixture.width);
        for (int y = 0; y < fixture.height / 2; y++) {
            std::memset(f->data[1] + y * f->linesize[1], U, fixture.width / 2);
            std::memset(f->data[2] + y * f->linesize[2], V, fixture.width / 2);
        }
        f->pts = i;
        ok = drain(w, w.v, w.vs, f);
        // The sound up to the end of this picture.
        const int64_t until = (int64_t)(i + 1) * 44100 / fixture.fps;
        while (ok && af && samplesDone + af->nb_samples <= until) {
            av_frame_make_writable(af);
            int16_t* s = reinterpret_cast<int16_t*>(af->data[0]);
            for (int k = 0; k < af->nb_samples; k++) {
                const int16_t v = (int16_t)std::lround(12000 * std::sin(2 * M_PI * 440 * (samplesDone + k) / 44100.0));
                s[2 * k] = s[2 * k + 1] = v;
            }
            af->pts = samplesDone;
            samplesDone += af->nb_samples;
            ok = drain(w, w.a, w.as, af);
        }
    }
    if (ok) ok = drain(w, w.v, w.vs, nullptr);
    if (ok && w.a) ok = drain(w, w.a, w.as, nullptr);
    av_frame_free(&f);
    av_frame_free(&af);
    if (!ok || av_write_trailer(w.fmt) < 0) return {};
    uint8_t* buf = nullptr;
    const int n = avio_close_dyn_buf(w.fmt->pb, &buf);
    w.fmt->pb = nullptr;
    std::vector<uint8_t> out(buf, buf + (n > 0 ? n : 0));
    av_free(buf);
    return out;
}
