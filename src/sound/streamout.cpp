// The streaming output over one channel's ring. The original's notification thread is
// the mixer's own callback here: it gives a segment back each time the cursor passes a
// segment's last frame and stops and rewinds the channel when nothing is left queued.
// Lock order: the volume lock, then the channel layer, then the mixer, then this
// output's own lock, which is never held while calling out.
#include "sound/streamout.h"
#include "sound/dsl.h"
#include "sound/wave.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using Lock = std::unique_lock<std::mutex>;

StreamOut::StreamOut() = default;

StreamOut::~StreamOut() {
    Stop();
    Close();
}

bool StreamOut::channelIsOurs() { return DSLgeneration(channel) == generation; }

int StreamOut::Create(uint32_t, const StreamFormat& f) {
    if (state == 0) return 0;
    DSLChannel* c = DSLgetChannel(channel);
    if (!c) return 0;
    if (f.channels < 1 || f.channels > 8 || (f.bitsPerSample != 8 && f.bitsPerSample != 16)) return 0;
    const uint32_t align = (uint32_t)(f.bitsPerSample * f.channels + 7) / 8;
    if (f.chunkBytes <= 0 || f.chunkBytes % align || (uint64_t)f.chunkBytes * kStreamSegments > 0x7FFFFFFF) return 0;

    c->format = WAVmakeFormat(f.channels, f.bitsPerSample, f.sampleRate);
    c->pcmBytes = (uint32_t)f.chunkBytes * kStreamSegments;
    if (!DSLcreateBuffer(channel)) {
        DSLstop(channel);
        return 0;
    }
    generation = DSLgeneration(channel);
    ringBytes = c->pcmBytes;
    blockAlign = align;
    {
        Lock g(lock);
        state = 0;
        freeSegments = kStreamSegments;
        segment = 0;
        writeOffset = 0;
        playedBytes = writtenBytes = 0;
        playing = 0;
        inFlight = false;
        runFlag = 1;
    }
    c->flags |= kDSLogg;
    // The last frame of each segment.
    uint32_t positions[kStreamSegments];
    const uint32_t chunkFrames = (uint32_t)f.chunkBytes / align;
    for (int i = 0; i < kStreamSegments; i++) positions[i] = (uint32_t)(i + 1) * chunkFrames - 1;
    if (!PLTvoiceSetNotify(c->buffer, positions, kStreamSegments, notifyThunk, this)) {
        c->flags &= ~kDSLogg;
        DSLstop(channel);
        Lock g(lock);
        state = -1;
        return 0;
    }
    return 1;
}

int StreamOut::notifyThunk(void* user, int index) { return ((StreamOut*)user)->onNotify(index); }

int StreamOut::onNotify(int) {
    Lock g(lock);
    int result = PLTNOTIFY_GO_ON;
    if (freeSegments < kStreamSegments) freeSegments++;
    playedBytes += ringBytes / kStreamSegments;
    // Every segment free and none being written: the ring ran dry. Stop and rewind, so
    // that the next chunk starts it again from the start of the ring.
    if (freeSegments == kStreamSegments && !inFlight) {
        playing = 0;
        segment = 0;
        writeOffset = 0;
        result = PLTNOTIFY_STOP;
    }
    runFlag = 0;
    freed.notify_all();
    return result;
}

int StreamOut::WriteChunk(const void* data, uint32_t bytes) {
    uint32_t offset;
    {
        Lock g(lock);
        if (state != 0) return 0;
        waiting = true;
        // Mended: the wait also ends on a stop or other command for the producer, on
        // Close and when the channel is taken over, so that no one waits for a ring that
        // will never play again. The timeout only looks at the conditions again.
        while (freeSegments == 0 && state == 0 && channelIsOurs() && !(wakeFlag && wakeFlag->load() > 0))
            freed.wait_for(g, std::chrono::milliseconds(50));
        waiting = false;
        if (freeSegments == 0 || state != 0 || !channelIsOurs()) return 0;
        freeSegments--;
        inFlight = true;
        offset = writeOffset;
    }
    bytes = std::min(bytes, ringBytes);
    DSLwriteBuffer(channel, offset, data, bytes);
    bool start;
    {
        Lock g(lock);
        inFlight = false;
        segment = (segment + 1) % kStreamSegments;
        writeOffset = ringBytes ? (uint32_t)(((uint64_t)offset + bytes) % ringBytes) : 0;
        writtenBytes += bytes;
        start = !playing;
    }
    if (start) {
        DSLplay(channel, 1);
        if (DSLChannel* c = DSLgetChannel(channel)) c->flags |= kDSLogg;
        {
            std::lock_guard<std::mutex> v(volumeLock);
            DSLsetVolume(channel, std::max(volLeft, volRight));
            DSLsetPan(channel, volRight - volLeft);
        }
        Lock g(lock);
        playing = 1;
    }
    return 1;
}

int StreamOut::Close() {
    {
        Lock g(lock);
        if (state != 0) return 0;
    }
    if (channelIsOurs()) {
        if (DSLChannel* c = DSLgetChannel(channel)) {
            PLTvoiceSetNotify(c->buffer, nullptr, 0, nullptr, nullptr);
            c->flags &= ~kDSLogg;
        }
        DSLstop(channel);
    }
    Lock g(lock);
    playing = 0;
    state = -1;
    freed.notify_all();
    return 1;
}

int StreamOut::Stop() {
    {
        Lock g(lock);
        if (state != 0) return 0;
        // Mended: a stopped ring is empty. The original kept its count of free segments,
        // so a producer that wrote on after a seek could wait for ever.
        playing = 0;
        freeSegments = kStreamSegments;
        segment = 0;
        writeOffset = 0;
        freed.notify_all();
    }
    if (!channelIsOurs()) return 0;
    if (DSLChannel* c = DSLgetChannel(channel)) c->flags &= ~kDSLogg;
    return DSLstop(channel);
}

int StreamOut::SetVolume(int32_t left, int32_t right) {
    {
        Lock g(lock);
        if (state != 0) return 0;
    }
    std::lock_guard<std::mutex> v(volumeLock);
    volLeft = left;
    volRight = right;
    if (channelIsOurs()) {
        DSLsetVolume(channel, std::max(left, right));
        DSLsetPan(channel, right - left);
    }
    return 0;
}

uint32_t StreamOut::GetPosition(uint32_t playFrame) {
    Lock g(lock);
    if (!ringBytes || !blockAlign) return 0;
    return ((blockAlign * playFrame + writeOffset) % ringBytes) / blockAlign;
}

// The channel fields; left alone once the channel belongs to someone else.
int StreamOut::SetTotal(int32_t frames) {
    if (state == 0 && !channelIsOurs()) return 0;
    return DSLsetTotal(channel, frames);
}
int StreamOut::SetLoop(int32_t start, int32_t end) {
    if (state == 0 && !channelIsOurs()) return 0;
    return DSLsetStreamLoop(channel, start, end);
}
int StreamOut::SetStaticLoop(int32_t start, int32_t end) {
    if (state == 0 && !channelIsOurs()) return 0;
    return DSLsetStaticLoop(channel, start, end);
}

void StreamOut::SetWakeFlag(const std::atomic<int>* pending) {
    Lock g(lock);
    wakeFlag = pending;
}

void StreamOut::Wake() {
    Lock g(lock);
    freed.notify_all();
}

bool StreamOut::Lost() {
    Lock g(lock);
    return state == 0 && !channelIsOurs();
}

bool StreamOut::ProducerBlocked() {
    Lock g(lock);
    return waiting && freeSegments == 0;
}

int StreamOut::FreeSegments() {
    Lock g(lock);
    return freeSegments;
}

int StreamOut::Playing() {
    Lock g(lock);
    return playing;
}
