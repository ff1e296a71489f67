// Movies over FFmpeg: MPEG system streams demuxed and decoded on the main thread once
// per frame, pictures converted to the window's size and mixed, sound into a mixer
// voice per source that has it. Only MPEG-1/2 video and MPEG audio layers 1-3 are
// decoded; any other container or codec is refused at open.
#include "platform/movie/ffmovie.h"
#include "platform/movie/fflib.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

// The FFmpeg calls, set by the first converter or movie that opens the libraries; every
// other call runs on what those made, so after them.
static const MVffmpeg* ff = nullptr;

// ------------------------------------------------------------------ picture helpers
struct MVconverter {
    SwsContext* sws = nullptr;
    int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
};

MVconverter* MVconverterCreate(int srcW, int srcH, int dstW, int dstH) {
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return nullptr;
    if (!(ff = MVffmpegLoad())) return nullptr;
    SwsContext* s = ff->sws_getContext(srcW, srcH, AV_PIX_FMT_YUV420P, dstW, dstH, AV_PIX_FMT_BGR0, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
    if (!s) return nullptr;
    return new MVconverter{s, srcW, srcH, dstW, dstH};
}
void MVconverterFree(MVconverter* c) {
    if (!c) return;
    ff->sws_freeContext(c->sws);
    delete c;
}
void MVconvert(MVconverter* c, const uint8_t* const planes[3], const int strides[3], uint32_t* out) {
    if (!c || !out) return;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out), nullptr, nullptr, nullptr};
    int dstStride[4] = {c->dstW * 4, 0, 0, 0};
    ff->sws_scale(c->sws, planes, strides, 0, c->srcH, dst, dstStride);
}

void MVblend(uint32_t* dst, int dstW, int dstH, const uint32_t* src, int w, int h, int x, int y, int a) {
    a = std::clamp(a, 0, 256);
    if (a == 0 || !dst || !src) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = (int)std::min<int64_t>((int64_t)x + w, dstW), y1 = (int)std::min<int64_t>((int64_t)y + h, dstH);
    if (x1 <= x0) return;  // wholly beside the window
    for (int yy = y0; yy < y1; yy++) {
        uint32_t* d = dst + (size_t)yy * dstW;
        const uint32_t* s = src + (size_t)(yy - y) * w - x;
        if (a == 256) {
            std::copy(s + x0, s + x1, d + x0);
            continue;
        }
        for (int xx = x0; xx < x1; xx++) {
            // Two channels at a time: (src - dst) * a / 256 + dst, per byte.
            const uint32_t sp = s[xx], dp = d[xx];
            const uint32_t rbS = sp & 0xFF00FF, rbD = dp & 0xFF00FF, gS = sp & 0xFF00, gD = dp & 0xFF00;
            const uint32_t rb = ((rbS * a + rbD * (256 - a)) >> 8) & 0xFF00FF;
            const uint32_t g = ((gS * a + gD * (256 - a)) >> 8) & 0xFF00;
            d[xx] = rb | g | 0xFF000000u;
        }
    }
}

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kRingFrames = kRate;      // one second of sound per voice
constexpr int64_t kLeadFrames = kRate * 3 / 10;  // kept written ahead of the cursor
constexpr size_t kMaxPending = (size_t)kRate * 2 * 10;  // decoded samples held at most
constexpr int kMaxDecodeSteps = 4096;         // per source and update

// ------------------------------------------------------------------ one source
struct Source {
    // The bytes of a memory source, read through our own I/O context.
    const uint8_t* mem = nullptr;
    int64_t memSize = 0, memPos = 0;
    AVIOContext* avio = nullptr;
    AVFormatContext* fmt = nullptr;
    int vIdx = -1, aIdx = -1;
    AVCodecContext* vdec = nullptr;
    AVCodecContext* adec = nullptr;
    SwsContext* sws = nullptr;
    int swsW = 0, swsH = 0, swsSrcW = 0, swsSrcH = 0, swsFmt = -1;
    SwrContext* swr = nullptr;
    AVChannelLayout swrLayout{};  // the sound the resampler takes: channels, format, rate
    int swrFmt = -1, swrRate = 0;
    AVFrame* frame = nullptr;   // scratch for decoding
    AVFrame* due = nullptr;     // the latest decoded picture not yet converted
    AVFrame* ahead = nullptr;   // a decoded picture not yet due
    bool haveDue = false, haveAhead = false;
    std::deque<AVPacket*> videoPackets;  // demuxed while looking for sound
    bool demuxEnded = false, videoFlushed = false, videoEnded = false, audioFlushed = false;
    int width = 0, height = 0;
    int64_t start = 0;  // the stream's first time, AV_TIME_BASE units
    float rect[4] = {0, 0, 1, 1};
    float alpha = 1.0f;
    std::vector<uint32_t> picture;  // the shown picture at the size it is drawn
    int picW = 0, picH = 0;
    bool havePicture = false;
    // Sound: decoded 16-bit stereo at kRate, the voice it is written into.
    std::vector<int16_t> pcm;
    size_t pcmRead = 0;
    int64_t audioSkipUntil = 0;  // 100 ns: samples before it are dropped (after a seek)
    PLTvoice voice = 0;
    int64_t written = 0;  // frames written since the voice last started
    uint32_t ringWrite = 0;
    bool tailWritten = false;

    ~Source();
};

Source::~Source() {
    for (AVPacket*& p : videoPackets) ff->av_packet_free(&p);
    ff->av_frame_free(&frame);
    ff->av_frame_free(&due);
    ff->av_frame_free(&ahead);
    ff->sws_freeContext(sws);
    ff->swr_free(&swr);
    ff->av_channel_layout_uninit(&swrLayout);
    ff->avcodec_free_context(&vdec);
    ff->avcodec_free_context(&adec);
    ff->avformat_close_input(&fmt);
    if (avio) {
        ff->av_freep(&avio->buffer);
        ff->avio_context_free(&avio);
    }
    if (voice) PLTvoiceFree(voice);
}

int memRead(void* opaque, uint8_t* buf, int size) {
    Source* s = static_cast<Source*>(opaque);
    const int64_t n = std::min<int64_t>(size, s->memSize - s->memPos);
    if (n <= 0) return AVERROR_EOF;
    std::memcpy(buf, s->mem + s->memPos, (size_t)n);
    s->memPos += n;
    return (int)n;
}
int64_t memSeek(void* opaque, int64_t offset, int whence) {
    Source* s = static_cast<Source*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return s->memSize;
    int64_t base = whence == SEEK_CUR ? s->memPos : whence == SEEK_END ? s->memSize : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const int64_t to = base + offset;
    if (to < 0 || to > s->memSize) return -1;
    s->memPos = to;
    return to;
}

// 100 ns units of a time in a stream's time base, from the source's start.
int64_t to100ns(const Source& s, int64_t pts, AVRational tb) {
    if (pts == AV_NOPTS_VALUE) return 0;
    const int64_t t = ff->av_rescale_q(pts, tb, AVRational{1, 10000000});
    return t - ff->av_rescale_q(s.start, AV_TIME_BASE_Q, AVRational{1, 10000000});
}

AVCodecContext* openDecoder(AVStream* st) {
    const AVCodec* codec = ff->avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* c = ff->avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    if (ff->avcodec_parameters_to_context(c, st->codecpar) < 0 || ff->avcodec_open2(c, codec, nullptr) < 0) {
        ff->avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

bool videoCodecAllowed(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }
bool audioCodecAllowed(AVCodecID id) {
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

// The resampler set up for sound of the given channels, format and rate into 16-bit
// stereo at kRate; false (and no resampler) when it cannot be.
bool setResampler(Source& s, const AVChannelLayout* layout, int fmt, int rate) {
    ff->swr_free(&s.swr);
    ff->av_channel_layout_uninit(&s.swrLayout);
    s.swrFmt = -1;
    s.swrRate = 0;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (ff->av_channel_layout_copy(&s.swrLayout, layout) < 0 ||
        ff->swr_alloc_set_opts2(&s.swr, &stereo, AV_SAMPLE_FMT_S16, kRate, &s.swrLayout, (AVSampleFormat)fmt, rate, 0,
                            nullptr) < 0 ||
        ff->swr_init(s.swr) < 0) {
        ff->swr_free(&s.swr);
        ff->av_channel_layout_uninit(&s.swrLayout);
        return false;
    }
    s.swrFmt = fmt;
    s.swrRate = rate;
    return true;
}

std::unique_ptr<Source> openSource(const PLTmovieSource& in) {
    if (!(ff = MVffmpegLoad())) return nullptr;
    ff->av_log_set_level(AV_LOG_QUIET);  // bad data is refused, not reported on the terminal
    auto s = std::make_unique<Source>();
    s->fmt = ff->avformat_alloc_context();
    if (!s->fmt) return nullptr;
    if (in.data) {
        if (in.size == 0 || in.size > (size_t)INT64_MAX) return nullptr;
        s->mem = static_cast<const uint8_t*>(in.data);
        s->memSize = (int64_t)in.size;
        uint8_t* buf = static_cast<uint8_t*>(ff->av_malloc(65536));
        if (!buf) return nullptr;
        s->avio = ff->avio_alloc_context(buf, 65536, 0, s.get(), memRead, nullptr, memSeek);
        if (!s->avio) {
            ff->av_free(buf);
            return nullptr;
        }
        s->fmt->pb = s->avio;
        s->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else if (!in.hostPath) {
        return nullptr;
    }
    // Only MPEG system and video streams are read: no other demuxer sees the bytes.
    AVDictionary* opts = nullptr;
    ff->av_dict_set(&opts, "format_whitelist", "mpeg,mpegvideo", 0);
    ff->av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int r = ff->avformat_open_input(&s->fmt, in.data ? nullptr : in.hostPath, nullptr, &opts);
    ff->av_dict_free(&opts);
    if (r < 0) {
        s->fmt = nullptr;  // freed by the failed open
        return nullptr;
    }
    if (ff->avformat_find_stream_info(s->fmt, nullptr) < 0) return nullptr;
    s->start = s->fmt->start_time == AV_NOPTS_VALUE ? 0 : s->fmt->start_time;
    s->vIdx = ff->av_find_best_stream(s->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    s->aIdx = ff->av_find_best_stream(s->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->vIdx < 0) return nullptr;
    AVStream* vs = s->fmt->streams[s->vIdx];
    if (!videoCodecAllowed(vs->codecpar->codec_id)) return nullptr;
    if (vs->codecpar->width <= 0 || vs->codecpar->height <= 0 || vs->codecpar->width > kMVmaxVideo ||
        vs->codecpar->height > kMVmaxVideo)
        return nullptr;
    s->vdec = openDecoder(vs);
    if (!s->vdec) return nullptr;
    s->width = vs->codecpar->width;
    s->height = vs->codecpar->height;
    if (s->aIdx >= 0 && audioCodecAllowed(s->fmt->streams[s->aIdx]->codecpar->codec_id)) {
        s->adec = openDecoder(s->fmt->streams[s->aIdx]);
        if (s->adec && !setResampler(*s, &s->adec->ch_layout, s->adec->sample_fmt, s->adec->sample_rate))
            ff->avcodec_free_context(&s->adec);
    }
    if (!s->adec) s->aIdx = -1;
    s->frame = ff->av_frame_alloc();
    s->due = ff->av_frame_alloc();
    s->ahead = ff->av_frame_alloc();
    if (!s->frame || !s->due || !s->ahead) return nullptr;
    if (s->adec) {
        s->voice = PLTvoiceCreate(PLTaudioFormat{kRate, 2, 16}, kRingFrames * 4);
        if (s->voice) PLTvoiceSetLoop(s->voice, 0, 0);
    }
    return s;
}

// Decoded sound of one frame into the pending samples.
void takeAudio(Source& s, AVFrame* f) {
    const AVRational tb = s.fmt->streams[s.aIdx]->time_base;
    const int64_t at = to100ns(s, f->best_effort_timestamp, tb);
    // Mended: a stream whose sound changes channels, format or rate midway gets the
    // resampler set up anew; converting with the old one read planes the frame lacks.
    if ((f->format != s.swrFmt || f->sample_rate != s.swrRate ||
         ff->av_channel_layout_compare(&f->ch_layout, &s.swrLayout) != 0) &&
        !setResampler(s, &f->ch_layout, f->format, f->sample_rate))
        return;
    if (!s.swr) return;
    const int outMax = ff->swr_get_out_samples(s.swr, f->nb_samples);
    if (outMax <= 0) return;
    std::vector<int16_t> buf((size_t)outMax * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
    const int n = ff->swr_convert(s.swr, out, outMax, (const uint8_t**)f->extended_data, f->nb_samples);
    if (n <= 0) return;
    int skip = 0;
    if (at < s.audioSkipUntil) skip = (int)std::min<int64_t>(n, (s.audioSkipUntil - at) * kRate / 10000000);
    if (s.pcm.size() - s.pcmRead + (size_t)(n - skip) * 2 > kMaxPending) return;  // nobody listens
    if (s.pcmRead > 0 && s.pcmRead * 2 > s.pcm.size()) {
        s.pcm.erase(s.pcm.begin(), s.pcm.begin() + (ptrdiff_t)s.pcmRead);
        s.pcmRead = 0;
    }
    s.pcm.insert(s.pcm.end(), buf.begin() + skip * 2, buf.begin() + (ptrdiff_t)n * 2);
}

void decodeAudioPacket(Source& s, AVPacket* p) {
    if (!s.adec || ff->avcodec_send_packet(s.adec, p) < 0) return;
    while (ff->avcodec_receive_frame(s.adec, s.frame) == 0) {
        takeAudio(s, s.frame);
        ff->av_frame_unref(s.frame);
    }
}

// One packet from the demuxer: sound is decoded at once, pictures are queued.
bool readPacket(Source& s) {
    if (s.demuxEnded) return false;
    AVPacket* p = ff->av_packet_alloc();
    if (!p) return false;
    if (ff->av_read_frame(s.fmt, p) < 0) {
        ff->av_packet_free(&p);
        s.demuxEnded = true;
        if (s.adec && !s.audioFlushed) {
            s.audioFlushed = true;
            decodeAudioPacket(s, nullptr);
        }
        return false;
    }
    if (p->stream_index == s.vIdx) {
        s.videoPackets.push_back(p);
        return true;
    }
    if (p->stream_index == s.aIdx) decodeAudioPacket(s, p);
    ff->av_packet_free(&p);
    return true;
}

// The next decoded picture into s.frame; false at the end of the pictures.
bool nextPicture(Source& s) {
    for (int guard = 0; guard < kMaxDecodeSteps; guard++) {
        const int r = ff->avcodec_receive_frame(s.vdec, s.frame);
        if (r == 0) return true;
        if (r != AVERROR(EAGAIN)) return false;
        if (s.videoPackets.empty()) {
            if (readPacket(s)) continue;
            if (s.videoFlushed) return false;
            s.videoFlushed = true;
            ff->avcodec_send_packet(s.vdec, nullptr);
            continue;
        }
        AVPacket* p = s.videoPackets.front();
        s.videoPackets.pop_front();
        ff->avcodec_send_packet(s.vdec, p);
        ff->av_packet_free(&p);
    }
    return false;
}

int64_t pictureTime(const Source& s, const AVFrame* f) {
    return to100ns(s, f->best_effort_timestamp, s.fmt->streams[s.vIdx]->time_base);
}

// Decodes up to the clock: the latest picture that is due is kept, earlier ones dropped.
void advancePictures(Source& s, int64_t clock) {
    if (s.videoEnded) return;
    for (int i = 0; i < kMaxDecodeSteps; i++) {
        if (!s.haveAhead) {
            if (!nextPicture(s)) {
                s.videoEnded = true;
                return;
            }
            ff->av_frame_unref(s.ahead);
            ff->av_frame_move_ref(s.ahead, s.frame);
            s.haveAhead = true;
        }
        if (pictureTime(s, s.ahead) > clock) return;
        ff->av_frame_unref(s.due);
        ff->av_frame_move_ref(s.due, s.ahead);
        s.haveAhead = false;
        s.haveDue = true;
    }
}

// The due picture converted to w x h.
bool convertDue(Source& s, int w, int h) {
    if (!s.haveDue || w <= 0 || h <= 0) return false;
    AVFrame* f = s.due;
    if (!s.sws || s.swsW != w || s.swsH != h || s.swsSrcW != f->width || s.swsSrcH != f->height ||
        s.swsFmt != f->format) {
        ff->sws_freeContext(s.sws);
        s.sws = ff->sws_getContext(f->width, f->height, (AVPixelFormat)f->format, w, h, AV_PIX_FMT_BGR0, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
        s.swsW = w, s.swsH = h, s.swsSrcW = f->width, s.swsSrcH = f->height, s.swsFmt = f->format;
        if (!s.sws) return false;
    }
    s.picture.resize((size_t)w * h);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(s.picture.data()), nullptr, nullptr, nullptr};
    int stride[4] = {w * 4, 0, 0, 0};
    ff->sws_scale(s.sws, f->data, f->linesize, 0, f->height, dst, stride);
    s.picW = w, s.picH = h;
    s.havePicture = true;
    s.haveDue = false;
    return true;
}

// ------------------------------------------------------------------ one movie
struct Movie {
    std::vector<std::unique_ptr<Source>> sources;
    PLTrect window{};
    bool visible = false;
    bool running = false;
    int64_t held = 0;        // the position while not running
    int64_t base = 0;        // the position when the clock last started
    uint32_t wallBase = 0;   // PLTnowMs then
    bool audioDriven = false;  // source 0's sound drives the clock
    int64_t playedAtBase = 0;  // its played count then
    int32_t volume = 0, pan = 0;
    std::vector<uint32_t> overlay;
    int overlayW = 0, overlayH = 0;
    bool drawn = false;  // the overlay holds a picture
    bool ended = false;
};

std::vector<std::unique_ptr<Movie>> g_movies;  // handle h is g_movies[h - 1]
bool g_dirty = false;                          // the shown windows changed

Movie* find(PLTmovie h) {
    if (h == 0 || h > g_movies.size()) return nullptr;
    return g_movies[h - 1].get();
}

int64_t played(const Source& s) {
    PLTvoiceState st{};
    if (!s.voice || !PLTvoiceGetState(s.voice, &st)) return 0;
    return (int64_t)st.framesPlayed;
}
bool voicePlaying(const Source& s) {
    PLTvoiceState st{};
    return s.voice && PLTvoiceGetState(s.voice, &st) && st.playing;
}
bool soundLeft(const Source& s) { return !(s.demuxEnded && s.pcmRead >= s.pcm.size()); }

// The position: while source 0's sound is heard, what of it has been played (never
// beyond what was written); otherwise the wall clock.
int64_t clockOf(const Movie& m) {
    if (!m.running) return m.held;
    if (m.audioDriven) {
        const Source& s = *m.sources[0];
        const int64_t heard = std::min(played(s), s.written) - m.playedAtBase;
        return m.base + std::max<int64_t>(heard, 0) * 10000000 / kRate;
    }
    return m.base + (int64_t)(uint32_t)(PLTnowMs() - m.wallBase) * 10000;
}

// The clock goes on from where it stands, driven by the wall clock or by sound 0.
void rebase(Movie& m, bool audio) {
    m.base = clockOf(m);
    m.wallBase = PLTnowMs();
    m.audioDriven = audio;
    m.playedAtBase = audio ? std::min(played(*m.sources[0]), m.sources[0]->written) : 0;
}

// Silence over frames of a voice's ring, from a frame on.
void silence(PLTvoice v, uint32_t at, uint32_t frames) {
    static const int16_t zeros[4096 * 2] = {};
    while (frames > 0) {
        const uint32_t n = std::min<uint32_t>({frames, 4096, kRingFrames - at});
        PLTvoiceWrite(v, at * 4, zeros, n * 4);
        at = (at + n) % kRingFrames;
        frames -= n;
    }
}

// Writes decoded sound until it leads the cursor (played p) by kLeadFrames.
void fill(Source& s, int64_t p) {
    while (s.written - p < kLeadFrames) {
        if (s.pcmRead >= s.pcm.size() && !readPacket(s)) break;
        if (s.pcmRead >= s.pcm.size()) continue;
        const int64_t want = kLeadFrames - (s.written - p);
        const int64_t have = (int64_t)(s.pcm.size() - s.pcmRead) / 2;
        const uint32_t n = (uint32_t)std::min<int64_t>({want, have, (int64_t)(kRingFrames - s.ringWrite)});
        PLTvoiceWrite(s.voice, s.ringWrite * 4, s.pcm.data() + s.pcmRead, n * 4);
        s.pcmRead += (size_t)n * 2;
        s.written += n;
        s.ringWrite = (s.ringWrite + n) % kRingFrames;
    }
}

// Keeps source i's voice ahead of its cursor. A voice that ran dry (or never started)
// starts again where the next sound goes, so that nothing old is heard and the clock
// waits for the sound; half a second of silence follows the end.
void feedAudio(Movie& m, size_t i) {
    Source& s = *m.sources[i];
    if (!s.voice || !m.running || !PLTaudioIsOpen()) return;
    const int64_t p = played(s);
    if (soundLeft(s) && (!voicePlaying(s) || p >= s.written)) {
        if (i == 0) rebase(m, false);
        PLTvoiceStop(s.voice);
        PLTvoiceSetPosition(s.voice, s.ringWrite);
        s.written = 0;
        fill(s, 0);
        if (s.written > 0) {
            PLTvoicePlay(s.voice, 1);  // the played count starts at 0
            if (i == 0) rebase(m, true);
        }
        return;
    }
    fill(s, p);
    if (!soundLeft(s) && !s.tailWritten) {
        silence(s.voice, s.ringWrite, kRingFrames / 2);  // not older sound after the last
        s.tailWritten = true;
    }
    if (!soundLeft(s) && p >= s.written && voicePlaying(s)) {
        if (i == 0 && m.audioDriven) rebase(m, false);
        PLTvoiceStop(s.voice);
    }
}

// Sound that cannot be heard (no voice, no device) holds nothing back: the movie then
// ends with its pictures.
bool audioDone(const Source& s) {
    if (!s.adec || !s.voice || !PLTaudioIsOpen()) return true;
    return !soundLeft(s) && !voicePlaying(s);
}

// After a pause: what was written and not yet played is heard first.
void startVoices(Movie& m) {
    m.audioDriven = false;
    for (size_t i = 0; i < m.sources.size(); i++) {
        Source& s = *m.sources[i];
        if (!s.voice) continue;
        const int64_t pending = std::max<int64_t>(s.written - played(s), 0);
        s.written = pending;
        if (pending == 0 || !PLTaudioIsOpen()) continue;  // the next feed starts it
        PLTvoicePlay(s.voice, 1);
        if (i == 0) {
            m.audioDriven = true;
            m.playedAtBase = 0;
        }
    }
}
void stopVoices(Movie& m) {
    for (auto& s : m.sources)
        if (s->voice) PLTvoiceStop(s->voice);
}

void hold(Movie& m) {
    if (!m.running) return;
    m.held = clockOf(m);
    m.running = false;
    stopVoices(m);
}

// The window's size as drawn: the page rectangle's, bounded.
void windowSize(const Movie& m, int* w, int* h) {
    *w = (int)std::clamp<int64_t>((int64_t)m.window.right - m.window.left, 0, kMVmaxWindow);
    *h = (int)std::clamp<int64_t>((int64_t)m.window.bottom - m.window.top, 0, kMVmaxWindow);
}

// A source's place in a w x h window.
void placeOf(const Source& s, int w, int h, int* x, int* y, int* pw, int* ph) {
    auto at = [](float f, int size) {
        const double v = (double)f * size;
        return v == v ? (int)std::clamp<double>(v, -kMVmaxWindow, 2.0 * kMVmaxWindow) : 0;  // NaN: 0
    };
    *x = at(s.rect[0], w);
    *y = at(s.rect[1], h);
    *pw = std::clamp(at(s.rect[2], w) - *x, 0, kMVmaxWindow);
    *ph = std::clamp(at(s.rect[3], h) - *y, 0, kMVmaxWindow);
}

// Advances the movie to its clock and redraws its overlay when a picture changed.
void advance(Movie& m) {
    for (size_t i = 0; i < m.sources.size(); i++) feedAudio(m, i);
    const int64_t clock = clockOf(m);
    bool done = true;
    for (auto& s : m.sources) {
        advancePictures(*s, clock);
        done = done && s->videoEnded && audioDone(*s);
    }
    if (done && !m.ended) {
        m.ended = true;
        hold(m);
    }
}

void redraw(Movie& m) {
    int w, h;
    windowSize(m, &w, &h);
    bool changed = false;
    for (auto& s : m.sources) {
        int x, y, pw, ph;
        placeOf(*s, w, h, &x, &y, &pw, &ph);
        changed |= convertDue(*s, pw, ph);
    }
    if (!changed || w <= 0 || h <= 0) return;
    m.overlay.assign((size_t)w * h, 0);
    m.overlayW = w, m.overlayH = h;
    for (size_t i = 0; i < m.sources.size(); i++) {
        const Source& s = *m.sources[i];
        if (!s.havePicture) continue;
        int x, y, pw, ph;
        placeOf(s, w, h, &x, &y, &pw, &ph);
        if (pw != s.picW || ph != s.picH) continue;
        MVblend(m.overlay.data(), w, h, s.picture.data(), pw, ph, x, y,
                i == 0 ? 256 : s.alpha == s.alpha ? (int)std::lround(std::clamp(s.alpha, 0.0f, 1.0f) * 256) : 0);
    }
    m.drawn = true;
    g_dirty = true;
}

void show() {
    std::vector<PLToverlay> list;
    for (auto& m : g_movies) {
        if (!m || !m->visible || !m->drawn || m->overlayW <= 0 || m->overlayH <= 0) continue;
        const PLTrect r{m->window.left, m->window.top,
                        (int32_t)std::min<int64_t>((int64_t)m->window.left + m->overlayW, INT32_MAX),
                        (int32_t)std::min<int64_t>((int64_t)m->window.top + m->overlayH, INT32_MAX)};
        list.push_back(PLToverlay{m->overlay.data(), m->overlayW, m->overlayH, r});
    }
    PLTdisplayOverlays(list.data(), (int)list.size());
    g_dirty = false;
}

void applyVolume(Movie& m) {
    for (auto& s : m.sources) {
        if (!s->voice) continue;
        PLTvoiceSetVolume(s->voice, m.volume);
        PLTvoiceSetPan(s->voice, m.pan);
    }
}

// ------------------------------------------------------------------ the layer's calls
PLTmovie mvOpen(const PLTmovieSource& src) {
    std::unique_ptr<Source> s = openSource(src);
    if (!s) return 0;
    auto m = std::make_unique<Movie>();
    m->sources.push_back(std::move(s));
    // Handles are never reused, so a stale one finds nothing.
    if (g_movies.size() >= 0xFFFFFFF0u) return 0;
    g_movies.push_back(std::move(m));
    return (PLTmovie)g_movies.size();
}

void mvClose(PLTmovie h) {
    if (!find(h)) return;
    const bool shown = g_movies[h - 1]->drawn && g_movies[h - 1]->visible;
    g_movies[h - 1].reset();
    if (shown) show();
}

int mvAdd(PLTmovie h, const PLTmovieSource& src, float l, float t, float r, float b, float alpha) {
    Movie* m = find(h);
    if (!m || m->sources.size() >= (size_t)kPLTmovieSources) return 0;
    std::unique_ptr<Source> s = openSource(src);
    if (!s) return 0;
    s->rect[0] = l, s->rect[1] = t, s->rect[2] = r, s->rect[3] = b;
    s->alpha = alpha;
    m->sources.push_back(std::move(s));
    applyVolume(*m);
    return 1;
}

int mvSize(PLTmovie h, int* w, int* hh) {
    Movie* m = find(h);
    if (!m) return 0;
    *w = m->sources[0]->width;
    *hh = m->sources[0]->height;
    return 1;
}

int mvWindow(PLTmovie h, const PLTrect& r, int visible) {
    Movie* m = find(h);
    if (!m) return 0;
    m->window = r;
    m->visible = visible != 0;
    for (auto& s : m->sources) s->haveDue = s->haveDue || s->havePicture;  // convert again at the new size
    g_dirty = true;
    return 1;
}

int mvVolume(PLTmovie h, int32_t volume, int32_t pan) {
    Movie* m = find(h);
    if (!m) return 0;
    m->volume = volume;
    m->pan = pan;
    applyVolume(*m);
    return 1;
}

int mvPlay(PLTmovie h) {
    Movie* m = find(h);
    if (!m) return 0;
    if (m->running || m->ended) return 1;
    m->base = m->held;
    m->wallBase = PLTnowMs();
    m->running = true;
    startVoices(*m);
    return 1;
}

int mvPause(PLTmovie h) {
    Movie* m = find(h);
    if (!m) return 0;
    hold(*m);
    return 1;
}

int mvSeek(PLTmovie h, int64_t pos) {
    Movie* m = find(h);
    if (!m) return 0;
    pos = std::max<int64_t>(pos, 0);
    const bool wasRunning = m->running;
    hold(*m);
    for (auto& sp : m->sources) {
        Source& s = *sp;
        const int64_t target = s.start + pos / 10;  // AV_TIME_BASE is microseconds
        ff->av_seek_frame(s.fmt, -1, target, AVSEEK_FLAG_BACKWARD);
        ff->avcodec_flush_buffers(s.vdec);
        if (s.adec) ff->avcodec_flush_buffers(s.adec);
        for (AVPacket*& p : s.videoPackets) ff->av_packet_free(&p);
        s.videoPackets.clear();
        s.haveAhead = false;
        s.demuxEnded = s.videoFlushed = s.videoEnded = s.audioFlushed = s.tailWritten = false;
        s.pcm.clear();
        s.pcmRead = 0;
        s.audioSkipUntil = pos;
        if (s.voice) {
            PLTvoiceStop(s.voice);
            PLTvoiceSetPosition(s.voice, 0);
            silence(s.voice, 0, kRingFrames);  // nothing of the old place is heard
        }
        s.written = 0;
        s.ringWrite = 0;
    }
    m->held = pos;
    m->ended = false;
    if (wasRunning) mvPlay(h);
    return 1;
}

int64_t mvPosition(PLTmovie h) {
    Movie* m = find(h);
    return m ? clockOf(*m) : -1;
}

int mvEnded(PLTmovie h) {
    Movie* m = find(h);
    return m && m->ended;
}

void mvUpdate() {
    for (auto& m : g_movies) {
        if (!m) continue;
        if (m->running) advance(*m);
        else if (!m->drawn) advancePictures(*m->sources[0], m->held);  // the first picture before playing
        redraw(*m);
    }
    if (g_dirty) show();
}

const PLTmovieBackend kFFmpeg = {mvOpen, mvClose, mvAdd,  mvSize, mvWindow,   mvVolume, mvPlay,
                                 mvPause, mvPause, mvSeek, mvPosition, mvEnded, mvUpdate};

}  // namespace

const PLTmovieBackend* MVffmpegBackend() { return &kFFmpeg; }
