// The sound channel layer over the platform layer's mixer. The original's loop,
// notification and service threads are the mixer's own work here: loops are sample
// exact, ring segments are given back from inside the mixer, and the logical position
// is computed from the voice's frame counter whenever it is asked for.
#include "sound/dsl.h"
#include "base/checked.h"
#include "base/trace.h"
#include "files/fileapi.h"
#include "script/debug.h"
#include "sound/wave.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

DSLChannel DSLChannels[kDSLchannels];
int32_t SoundAvailable;
void (*DSLreuseHook)(int32_t ch);

namespace {

// The layer's lock: the channel table and the calls into the mixer for it. Streaming
// outputs call in from their producers' threads.
std::mutex g_lock;
PLTwindow g_window;
uint64_t g_lastFrames[kDSLchannels];  // the voice's frame counter at the last position update
std::atomic<uint32_t> g_generation[kDSLchannels];

using Guard = std::lock_guard<std::mutex>;

DSLChannel* channelOn(int32_t ch) {
    if (!SoundAvailable) return nullptr;
    return DSLgetChannel(ch);
}

void changedHands(int32_t ch) {
    g_generation[ch].fetch_add(1);
    if (DSLreuseHook) DSLreuseHook(ch);
}

// Stops and releases the channel's voice (lock held).
void releaseVoice(int32_t ch) {
    DSLChannel& c = DSLChannels[ch];
    if (c.buffer) {
        PLTvoiceStop(c.buffer);
        PLTvoiceFree(c.buffer);
        c.buffer = 0;
        changedHands(ch);
    }
    c.flags &= ~kDSLplaying;
}

int createVoice(int32_t ch) {
    DSLChannel& c = DSLChannels[ch];
    PLTaudioFormat f;
    if (!WAVplayable(c.format, &f)) return 0;
    c.buffer = PLTvoiceCreate(f, c.pcmBytes);
    if (!c.buffer) return 0;
    changedHands(ch);
    return 1;
}

void stopLocked(DSLChannel& c, bool rewind) {
    PLTvoiceStop(c.buffer);
    if (rewind) PLTvoiceSetPosition(c.buffer, 0);
    c.flags &= ~kDSLplaying;
}

}  // namespace

DSLChannel* DSLgetChannel(int32_t ch) { return ch >= 0 && ch < kDSLchannels ? &DSLChannels[ch] : nullptr; }

uint32_t DSLgeneration(int32_t ch) { return ch >= 0 && ch < kDSLchannels ? g_generation[ch].load() : 0; }

bool DSLformatFromBit(uint32_t bit, PLTaudioFormat* out) {
    static const int32_t kRates[5] = {11025, 22050, 44100, 48000, 96000};
    for (int group = 0; group < 5; group++) {
        for (int k = 0; k < 4; k++) {
            if (bit != (1u << (group * 4 + k))) continue;
            // Within a group: mono 8-bit, stereo 8-bit, mono 16-bit, stereo 16-bit.
            if (out) *out = PLTaudioFormat{kRates[group], (k & 1) ? 2 : 1, (k & 2) ? 16 : 8};
            return true;
        }
    }
    return false;
}

int DSLcreate(PLTwindow window, uint32_t formatBit) {
    TRACE("DSLcreate");
    if (!window) {
        DBGprint("DSLcreate : Windows Handle error\n");
        return 0;
    }
    if (SoundAvailable) DSLrelease();
    g_window = window;
    PLTaudioFormat f{};
    if (!DSLformatFromBit(formatBit, &f)) {
        DBGprint("DSLcreate : SetFormat play format error\n");
        return 0;
    }
    if (!PLTaudioOpen(f)) {
        DBGprint("DSLcreate : no sound device could be opened: the game runs silent\n");
        return 0;
    }
    Guard g(g_lock);
    for (int ch = 0; ch < kDSLchannels; ch++) {
        if (DSLChannels[ch].buffer) PLTvoiceFree(DSLChannels[ch].buffer);
        DSLChannels[ch] = DSLChannel{};
        g_lastFrames[ch] = 0;
        changedHands(ch);
    }
    SoundAvailable = 1;
    return 1;
}

void DSLrelease() {
    TRACE("DSLrelease");
    if (!SoundAvailable) return;
    DSLstopAll();
    DSLreleaseAll();
    PLTaudioClose();
    SoundAvailable = 0;
}

void DSLreset() {
    DSLrelease();
    Guard g(g_lock);
    for (int ch = 0; ch < kDSLchannels; ch++) {
        releaseVoice(ch);
        DSLChannels[ch] = DSLChannel{};
        g_lastFrames[ch] = 0;
    }
    g_window = PLTwindow{};
}

int DSLloadTable(int32_t ch, const char* fileName, bool reportMissing) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    if (!c) return 0;
    releaseVoice(ch);
    STRcopy(c->name, sizeof c->name, fileName ? fileName : "");
    if (!c->name[0]) return 0;
    uint32_t size = 0;
    uint8_t* image = FILEload(c->name, &size, 0, 0);
    if (!image) {
        if (reportMissing || FileError != 32) DBGprint("Sound Load Error:[%s]\n", c->name);
        return 0;
    }
    WaveInfo w;
    if (!WAVparse(image, size, &w)) {
        FILEfree(image);
        DBGprint("Sound Load Error:[%s] not a WAV file of a format the mixer plays\n", c->name);
        return 0;
    }
    c->format = w.format;
    c->pcmOffset = w.pcmOffset;
    c->pcmBytes = w.pcmBytes;
    if (!createVoice(ch)) {
        FILEfree(image);
        DBGprint("DSLloadTable : CreateSoundBuffer  error\n");
        return 0;
    }
    PLTvoiceWrite(c->buffer, 0, image + w.pcmOffset, w.pcmBytes);
    FILEfree(image);
    return 1;
}

int DSLcreateBuffer(int32_t ch) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    if (!c) return 0;
    releaseVoice(ch);
    c->name[0] = 0;
    if (!createVoice(ch)) {
        DBGprint("DSLcreateBuffer : CreateSoundBuffer  error\n");
        return 0;
    }
    return 1;
}

uint32_t DSLwriteBuffer(int32_t ch, uint32_t offset, const void* data, uint32_t bytes) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    if (!c || !c->buffer) return 0;
    return PLTvoiceWrite(c->buffer, offset, data, bytes);
}

int DSLplay(int32_t ch, uint32_t flags) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    if (!c || !c->buffer) return 0;
    // The loop applies whether or not the voice plays looping; a negative start goes
    // back to frame 0. Deliberately exact: the original landed as many frames before the
    // loop start as its cursor had been seen late.
    if (c->loopEnd > 0) {
        PLTvoiceSetLoop(c->buffer, c->loopStart, c->loopEnd);
        c->loopNotifyOffset = (uint32_t)(c->loopEnd - 1) * c->format.blockAlign;
    } else {
        PLTvoiceSetLoop(c->buffer, 0, 0);
        c->loopNotifyOffset = 0;
    }
    c->lastPlayPos = 0;
    c->logicalPos = 0;
    g_lastFrames[ch] = 0;
    if (!PLTvoicePlay(c->buffer, flags & 1)) {
        DBGprint("DSLloadTable : play  error\n");
        return 0;
    }
    c->flags |= kDSLplaying;
    return 1;
}

int DSLstop(int32_t ch) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    if (!c) return 0;
    if (!(c->flags & kDSLplaying)) return 1;
    if (c->buffer) stopLocked(*c, true);
    c->flags &= ~kDSLplaying;
    return 1;
}

int DSLstopAll() {
    Guard g(g_lock);
    if (!SoundAvailable) return 0;
    for (DSLChannel& c : DSLChannels)
        if ((c.flags & kDSLplaying) && c.buffer) stopLocked(c, false);
    return 1;
}

int DSLreleaseAll() {
    Guard g(g_lock);
    if (!SoundAvailable) return 0;
    for (int ch = 0; ch < kDSLchannels; ch++) releaseVoice(ch);
    return 1;
}

int DSLgetStatus(int32_t ch, uint32_t* status) {
    if (status) *status = 0;
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    PLTvoiceState s;
    // Mended: a channel without a buffer reports failure (the original asked a null buffer).
    if (!c || !c->buffer || !PLTvoiceGetState(c->buffer, &s)) {
        if (c) DBGprint("DSLloadTable : GetStatus  error\n");
        return 0;
    }
    if (s.playing) {
        c->flags |= kDSLplaying;
        if (status) *status |= kDSLplaying;
    } else {
        c->flags &= ~kDSLplaying;
    }
    return 1;
}

int32_t DSLgetPlayPos(int32_t ch) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    PLTvoiceState s;
    if (!c || !c->buffer || !PLTvoiceGetState(c->buffer, &s) || !s.playing) return -1;
    return (int32_t)s.position;
}

int DSLsetVolume(int32_t ch, int32_t percent) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    percent = std::clamp(percent, 0, 100);
    if (!c || !PLTvoiceSetVolume(c->buffer, 100 * percent - 10000)) {
        if (c) DBGprint("DSLsetVolume : SetVolume  error\n");
        return 0;
    }
    return 1;
}

int DSLsetPan(int32_t ch, int32_t percent) {
    Guard g(g_lock);
    DSLChannel* c = channelOn(ch);
    percent = std::clamp(percent, -100, 100);
    if (!c || !PLTvoiceSetPan(c->buffer, 100 * percent)) {
        if (c) DBGprint("DSLsetPan : SetPan  error\n");
        return 0;
    }
    return 1;
}

int32_t DSLgetLogicalPos(int32_t ch) {
    Guard g(g_lock);
    DSLChannel* c = DSLgetChannel(ch);
    if (!c) return -1;
    PLTvoiceState s;
    if (!SoundAvailable || !(c->flags & kDSLplaying) || !c->buffer || !PLTvoiceGetState(c->buffer, &s) ||
        !s.playing)
        return c->logicalPos;
    int64_t pos;
    if (c->loopEnd > 0) {
        pos = s.position;  // a static loop: where the cursor is
    } else {
        uint64_t delta = s.framesPlayed >= g_lastFrames[ch] ? s.framesPlayed - g_lastFrames[ch] : s.framesPlayed;
        pos = (int64_t)c->logicalPos + (int64_t)delta;
        const int64_t start = c->streamLoopStart, end = c->streamLoopEnd;
        if (end >= 0 && pos >= end) {
            // The stream's loop, folded before the wrap at the length: a loop that ends at
            // the end of the file folds to its start (the original wrapped to 0 there).
            if (start >= 0 && end > start) pos = start + (pos - end) % (end - start);
            else pos = start - end + pos;
        }
    }
    if (c->totalSamples > 0) pos %= c->totalSamples;
    g_lastFrames[ch] = s.framesPlayed;
    c->lastPlayPos = (int32_t)s.position;
    c->logicalPos = (int32_t)pos;
    return c->logicalPos;
}

int DSLsetTotal(int32_t ch, int32_t frames) {
    Guard g(g_lock);
    DSLChannel* c = DSLgetChannel(ch);
    if (!c) return 0;
    c->totalSamples = frames;
    return 1;
}

int DSLsetStreamLoop(int32_t ch, int32_t start, int32_t end) {
    Guard g(g_lock);
    DSLChannel* c = DSLgetChannel(ch);
    if (!c) return 0;
    c->streamLoopStart = start;
    c->streamLoopEnd = end;
    return 1;
}

int DSLsetStaticLoop(int32_t ch, int32_t start, int32_t end) {
    Guard g(g_lock);
    DSLChannel* c = DSLgetChannel(ch);
    if (!c) return 0;
    c->loopStart = start;
    c->loopEnd = end;
    return 1;
}
