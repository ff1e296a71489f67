// The software mixer behind the audio area: voices in place of sound buffers, mixed
// into the output device by whichever backend pulls frames (the SDL callback, or the
// headless device once per tick). One lock guards every voice; notifications are
// called from inside the mixer with it held.
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kMaxVoices = 128;
constexpr int kBlock = 512;  // output frames mixed per pass
constexpr int32_t kSilent = -10000;

struct Voice {
    uint32_t generation = 0;  // handle = generation << 8 | (index + 1)
    bool used = false;
    PLTaudioFormat fmt{};
    uint32_t blockAlign = 0;
    uint32_t frames = 0;
    std::vector<uint8_t> data;
    bool playing = false, looping = false;
    uint64_t pos = 0;  // source position, 32.32 fixed point
    uint64_t framesPlayed = 0;
    int32_t loopStart = 0, loopEnd = 0;  // loopEnd 0: none
    int32_t volume = 0, pan = 0;
    int32_t gainL = 65536, gainR = 65536;  // Q16
    int32_t coefL[8] = {}, coefR[8] = {};  // Q15 downmix of more than two channels
    uint32_t notify[kPLTvoiceNotifies] = {};
    int notifyCount = 0;
    PLTvoiceNotifyFn notifyFn = nullptr;
    void* notifyUser = nullptr;
};

std::mutex g_lock;
Voice g_voices[kMaxVoices];
PLTaudioFormat g_device{};
bool g_open = false;
void (*g_barrier)() = nullptr;

Voice* find(PLTvoice h) {
    uint32_t idx = (h & 0xFF);
    if (idx == 0 || idx > kMaxVoices) return nullptr;
    Voice* v = &g_voices[idx - 1];
    return v->used && v->generation == (h >> 8) ? v : nullptr;
}

// 65536 x 10^(centibels / 2000), exactly 0 at -10000 and below, 65536 at 0.
int32_t gainQ16(int32_t centibels) {
    if (centibels <= kSilent) return 0;
    if (centibels >= 0) return 65536;
    return (int32_t)std::lround(65536.0 * std::pow(10.0, centibels / 2000.0));
}

void updateGains(Voice& v) {
    // The pan attenuates one side; the other stays at the volume's gain.
    v.gainL = gainQ16(v.volume - std::max(v.pan, 0));
    v.gainR = gainQ16(v.volume + std::min(v.pan, 0));
    if (v.pan >= 10000) v.gainL = 0;
    if (v.pan <= -10000) v.gainR = 0;
}

// The default speaker order for n channels: which side each feeds (centre both, LFE
// none), normalised so that a full-scale signal stays full scale.
void setDownmix(Voice& v) {
    static const int8_t kSides[9][8] = {
        {}, {0}, {1, 2},
        {1, 2, 0},                 // FL FR FC
        {1, 2, 1, 2},              // FL FR BL BR
        {1, 2, 0, 1, 2},           // FL FR FC BL BR
        {1, 2, 0, 3, 1, 2},        // FL FR FC LFE BL BR
        {1, 2, 0, 3, 1, 2, 0},     // ... BC
        {1, 2, 0, 3, 1, 2, 1, 2},  // ... SL SR
    };
    int n = v.fmt.channels;
    double l[8] = {}, r[8] = {}, sumL = 0, sumR = 0;
    for (int c = 0; c < n; c++) {
        int side = kSides[n][c];
        if (side == 1) l[c] = 1.0;
        if (side == 2) r[c] = 1.0;
        if (side == 0) l[c] = r[c] = 0.7071067811865476;
        sumL += l[c];
        sumR += r[c];
    }
    for (int c = 0; c < n; c++) {
        v.coefL[c] = (int32_t)std::lround(32768.0 * l[c] / (sumL > 0 ? sumL : 1));
        v.coefR[c] = (int32_t)std::lround(32768.0 * r[c] / (sumR > 0 ? sumR : 1));
    }
}

inline int32_t sample16(const uint8_t* p) {
    int16_t s;
    std::memcpy(&s, p, 2);
    return s;
}
inline int32_t sampleAt(const Voice& v, uint32_t frame, int c) {
    const uint8_t* p = v.data.data() + (size_t)frame * v.blockAlign;
    return v.fmt.bits == 16 ? sample16(p + c * 2) : ((int32_t)p[c] - 128) << 8;
}

// Left and right of one source frame (before gains).
inline void frameLR(const Voice& v, uint32_t frame, int32_t* l, int32_t* r) {
    if (v.fmt.channels == 1) {
        *l = *r = sampleAt(v, frame, 0);
    } else if (v.fmt.channels == 2) {
        *l = sampleAt(v, frame, 0);
        *r = sampleAt(v, frame, 1);
    } else {
        int64_t sl = 0, sr = 0;
        for (int c = 0; c < v.fmt.channels; c++) {
            int32_t s = sampleAt(v, frame, c);
            sl += (int64_t)s * v.coefL[c];
            sr += (int64_t)s * v.coefR[c];
        }
        *l = (int32_t)(sl >> 15);
        *r = (int32_t)(sr >> 15);
    }
}

// The frame that follows the last one before `event` (where the voice jumps or ends),
// or -1 for silence.
int64_t frameAfter(const Voice& v, uint32_t event) {
    if (v.loopEnd > 0 && event == (uint32_t)v.loopEnd) {
        uint32_t to = (uint32_t)std::max(v.loopStart, 0);
        return to < v.frames ? to : (v.looping ? 0 : -1);
    }
    if (event >= v.frames) return v.looping ? 0 : -1;
    return event;
}

// The next frame index at which something happens: the loop end, the buffer's end or
// the frame after a notification position.
uint32_t nextEvent(const Voice& v, uint32_t i) {
    uint32_t ev = v.frames;
    if (v.loopEnd > 0 && i < (uint32_t)v.loopEnd) ev = std::min(ev, (uint32_t)v.loopEnd);
    for (int k = 0; k < v.notifyCount; k++) {
        uint32_t p = v.notify[k] + 1;
        if (p > i) ev = std::min(ev, p);
    }
    return ev;
}

// The cursor reached `ev`: notifications, the loop jump, the buffer's end.
void passEvent(Voice& v, uint32_t ev) {
    uint64_t frac = v.pos - ((uint64_t)ev << 32);  // how far past ev the cursor is
    for (int k = 0; k < v.notifyCount && v.notifyFn; k++) {
        if (v.notify[k] + 1 != ev) continue;
        if (v.notifyFn(v.notifyUser, k) == PLTNOTIFY_STOP) {
            v.playing = false;
            v.pos = 0;
            return;
        }
    }
    if (v.loopEnd > 0 && ev == (uint32_t)v.loopEnd) {
        uint32_t to = (uint32_t)std::max(v.loopStart, 0);
        if (to < v.frames) {
            v.pos = ((uint64_t)to << 32) + frac;
            return;
        }
        ev = v.frames;  // a loop start past the end: the end of the buffer
    }
    if (ev >= v.frames) {
        if (v.looping) {
            v.pos = frac;
        } else {
            v.playing = false;
            v.pos = 0;  // an ended one-shot rewinds, so that playing it again sounds again
        }
    }
}

// Mixes n output frames of the voice into acc (stereo int32 pairs).
void mixVoice(Voice& v, int32_t* acc, int n, uint64_t step) {
    int done = 0;
    int guard = 0;
    while (done < n && v.playing) {
        uint32_t i = (uint32_t)(v.pos >> 32);
        uint32_t ev = nextEvent(v, i);
        if (i >= ev) {
            passEvent(v, ev);
            // A voice whose loop lands on its own end could spin without playing.
            if (++guard > 64) v.playing = false;
            continue;
        }
        guard = 0;
        uint64_t left = ((uint64_t)ev << 32) - v.pos;
        uint64_t m64 = (left + step - 1) / step;
        int m = (int)std::min<uint64_t>(m64, (uint64_t)(n - done));
        const int64_t after = frameAfter(v, ev);
        const int32_t gl = v.gainL, gr = v.gainR;
        int32_t* a = acc + 2 * done;
        uint64_t pos = v.pos;
        for (int k = 0; k < m; k++) {
            uint32_t fi = (uint32_t)(pos >> 32);
            uint32_t f = (uint32_t)(pos >> 16) & 0xFFFF;
            int32_t l0, r0;
            frameLR(v, fi, &l0, &r0);
            if (f) {
                int32_t l1 = 0, r1 = 0;
                if (fi + 1 < ev) frameLR(v, fi + 1, &l1, &r1);
                else if (after >= 0) frameLR(v, (uint32_t)after, &l1, &r1);
                l0 += (int32_t)(((int64_t)(l1 - l0) * f) >> 16);
                r0 += (int32_t)(((int64_t)(r1 - r0) * f) >> 16);
            }
            a[2 * k] += (int32_t)(((int64_t)l0 * gl) >> 16);
            a[2 * k + 1] += (int32_t)(((int64_t)r0 * gr) >> 16);
            pos += step;
        }
        v.framesPlayed += (pos >> 32) - (v.pos >> 32);
        v.pos = pos;
        done += m;
        if ((uint32_t)(v.pos >> 32) >= ev) passEvent(v, ev);
    }
}

}  // namespace

// ------------------------------------------------------------------ device
int PLTaudioOpen(const PLTaudioFormat& f) {
    const PLTbackend* b = PLTcurrent();
    if (f.rate < 1000 || f.rate > 768000 || (f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16))
        return 0;
    PLTaudioClose();
    if (!b || !b->audio || !b->audio->open) return 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_device = f;
    }
    if (!b->audio->open(f)) {
        std::lock_guard<std::mutex> g(g_lock);
        g_device = PLTaudioFormat{};
        return 0;
    }
    g_open = true;
    return 1;
}

void PLTaudioClose() {
    if (!g_open) return;
    const PLTbackend* b = PLTcurrent();
    if (b && b->audio && b->audio->close) b->audio->close();
    g_open = false;
    std::lock_guard<std::mutex> g(g_lock);
    g_device = PLTaudioFormat{};
}

int PLTaudioIsOpen() { return g_open; }

PLTaudioFormat PLTaudioDeviceFormat() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_device;
}

void PLTaudioTick(uint32_t ms) {
    if (!g_open) return;
    const PLTbackend* b = PLTcurrent();
    if (b && b->audio && b->audio->tick) b->audio->tick(ms);
}

void PLTaudioSetBarrier(void (*barrier)()) { g_barrier = barrier; }

// For the headless device: the sound layer's producers catch up before a tick renders.
void PLTaudioRunBarrier() {
    if (g_barrier) g_barrier();
}

void PLTmixRender(void* out, int frames, int channels, int bits) {
    int32_t acc[2 * kBlock];
    uint8_t* o8 = (uint8_t*)out;
    int16_t* o16 = (int16_t*)out;
    std::lock_guard<std::mutex> g(g_lock);
    const uint32_t devRate = g_device.rate > 0 ? (uint32_t)g_device.rate : 44100;
    for (int base = 0; base < frames; base += kBlock) {
        int n = std::min(kBlock, frames - base);
        std::memset(acc, 0, sizeof(int32_t) * 2 * (size_t)n);
        for (Voice& v : g_voices) {
            if (!v.used || !v.playing) continue;
            uint64_t step = ((uint64_t)(uint32_t)v.fmt.rate << 32) / devRate;
            if (step == 0) step = 1;
            mixVoice(v, acc, n, step);
        }
        for (int k = 0; k < n; k++) {
            int32_t l = std::clamp(acc[2 * k], -32768, 32767), r = std::clamp(acc[2 * k + 1], -32768, 32767);
            if (channels == 1) l = (l + r) >> 1;
            if (bits == 8) {
                *o8++ = (uint8_t)((l >> 8) + 128);
                if (channels == 2) *o8++ = (uint8_t)((r >> 8) + 128);
            } else {
                *o16++ = (int16_t)l;
                if (channels == 2) *o16++ = (int16_t)r;
            }
        }
    }
}

// ------------------------------------------------------------------ voices
PLTvoice PLTvoiceCreate(const PLTaudioFormat& f, uint32_t bytes) {
    if (f.rate < 100 || f.rate > 768000 || f.channels < 1 || f.channels > 8 || (f.bits != 8 && f.bits != 16))
        return 0;
    uint32_t align = (uint32_t)(f.channels * f.bits / 8);
    if (bytes < align || bytes % align) return 0;
    std::vector<uint8_t> data;
    try {
        data.assign(bytes, f.bits == 8 ? 0x80 : 0);  // silence
    } catch (...) {
        return 0;
    }
    std::lock_guard<std::mutex> g(g_lock);
    for (int i = 0; i < kMaxVoices; i++) {
        Voice& v = g_voices[i];
        if (v.used) continue;
        uint32_t gen = ((v.generation + 1) & 0xFFFFFF) ? (v.generation + 1) & 0xFFFFFF : 1;
        v = Voice{};
        v.generation = gen;
        v.used = true;
        v.fmt = f;
        v.blockAlign = align;
        v.frames = bytes / align;
        v.data = std::move(data);
        updateGains(v);
        setDownmix(v);
        return gen << 8 | (uint32_t)(i + 1);
    }
    return 0;
}

void PLTvoiceFree(PLTvoice h) {
    std::vector<uint8_t> drop;
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return;
    drop.swap(v->data);  // freed after the lock is given back
    uint32_t gen = v->generation;
    *v = Voice{};
    v->generation = gen;
}

uint32_t PLTvoiceWrite(PLTvoice h, uint32_t offset, const void* data, uint32_t bytes) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v || !data) return 0;
    const uint32_t size = (uint32_t)v->data.size();
    if (offset >= size) return 0;
    bytes = std::min(bytes, size);
    uint32_t first = std::min(bytes, size - offset);
    std::memcpy(v->data.data() + offset, data, first);
    std::memcpy(v->data.data(), (const uint8_t*)data + first, bytes - first);
    return bytes;
}

int PLTvoicePlay(PLTvoice h, int looping) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    v->playing = true;
    v->looping = looping != 0;
    v->framesPlayed = 0;
    return 1;
}

int PLTvoiceStop(PLTvoice h) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    v->playing = false;
    return 1;
}

int PLTvoiceSetPosition(PLTvoice h, uint32_t frame) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    v->pos = (uint64_t)(frame < v->frames ? frame : 0) << 32;
    return 1;
}

int PLTvoiceSetLoop(PLTvoice h, int32_t loopStart, int32_t loopEnd) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    v->loopStart = loopStart;
    v->loopEnd = loopEnd <= 0 ? 0 : (int32_t)std::min<uint32_t>((uint32_t)loopEnd, v->frames);
    return 1;
}

int PLTvoiceSetVolume(PLTvoice h, int32_t volume) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    v->volume = std::clamp(volume, kSilent, 0);
    updateGains(*v);
    return 1;
}

int PLTvoiceSetPan(PLTvoice h, int32_t pan) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    v->pan = std::clamp(pan, -10000, 10000);
    updateGains(*v);
    return 1;
}

int PLTvoiceGetState(PLTvoice h, PLTvoiceState* out) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v) return 0;
    if (out) {
        out->playing = v->playing;
        out->position = (uint32_t)(v->pos >> 32);
        out->framesPlayed = v->framesPlayed;
        out->frames = v->frames;
    }
    return 1;
}

int PLTvoiceSetNotify(PLTvoice h, const uint32_t* positions, int count, PLTvoiceNotifyFn fn, void* user) {
    std::lock_guard<std::mutex> g(g_lock);
    Voice* v = find(h);
    if (!v || count < 0 || count > kPLTvoiceNotifies || (count > 0 && (!positions || !fn))) return 0;
    for (int k = 0; k < count; k++)
        if (positions[k] >= v->frames) return 0;
    v->notifyCount = count;
    for (int k = 0; k < count; k++) v->notify[k] = positions[k];
    v->notifyFn = count ? fn : nullptr;
    v->notifyUser = count ? user : nullptr;
    return 1;
}
