// The Ogg Vorbis stream over vorbisfile's memory callbacks, with its decode thread.
#include "sound/oggstream.h"
#include "files/fileapi.h"
#include "files/fpk.h"
#include "sound/dsl.h"
#include "sound/streamout.h"
#include "sound/wave.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

OggStream* g_pool[kOGSpool];

const ov_callbacks kCallbacks = {OggStream::memRead, OggStream::memSeek, OggStream::memClose, OggStream::memTell};

}  // namespace

// ------------------------------------------------------------------ pool
int OGSpoolReset() {
    for (OggStream*& s : g_pool) s = nullptr;
    return 1;
}

OggStream* OGSpoolCreate() {
    for (int i = 0; i < kOGSpool; i++) {
        if (g_pool[i]) continue;
        OggStream* s = new (std::nothrow) OggStream();
        if (!s) return nullptr;
        s->poolIndex = i;
        g_pool[i] = s;
        return s;
    }
    return nullptr;
}

void OGSpoolDelete(OggStream* stream) {
    if (!stream) return;
    for (OggStream*& s : g_pool) {
        if (s != stream) continue;
        s = nullptr;
        delete stream;
        return;
    }
}

void OGSpoolDeleteAll() {
    for (OggStream*& s : g_pool) {
        delete s;
        s = nullptr;
    }
}

OggStream* OGSpoolEntry(int32_t i) { return i >= 0 && i < kOGSpool ? g_pool[i] : nullptr; }

// ------------------------------------------------------------------ memory callbacks
size_t OggStream::memRead(void* ptr, size_t size, size_t count, void* source) {
    OggStream* s = (OggStream*)source;
    if (!s || !s->data || s->readPos >= s->size) return 0;
    uint64_t want = (uint64_t)size * count;
    uint64_t n = std::min<uint64_t>(want, s->size - s->readPos);
    std::memcpy(ptr, s->data + s->readPos, (size_t)n);
    s->readPos += (uint32_t)n;
    return (size_t)n;
}

int OggStream::memSeek(void* source, ogg_int64_t offset, int origin) {
    OggStream* s = (OggStream*)source;
    if (!s || !s->data) return -1;
    int64_t base;
    switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = s->readPos; break;
    case SEEK_END: base = s->size; break;
    default: return -1;
    }
    // Mended: a position outside the copy is refused (the original took any low 32 bits).
    int64_t to = base + (int64_t)offset;
    if (offset < INT32_MIN || offset > (int64_t)UINT32_MAX || to < 0 || to > (int64_t)s->size) return -1;
    s->readPos = (uint32_t)to;
    return 0;
}

int OggStream::memClose(void* source) { return source ? 0 : -1; }

long OggStream::memTell(void* source) {
    OggStream* s = (OggStream*)source;
    return s ? (long)s->readPos : -1;
}

// ------------------------------------------------------------------ the stream
OggStream::OggStream() = default;

OggStream::~OggStream() {
    Stop();
    Close();
    if (data) FILEfree(data);
    data = nullptr;
    closeDecoder();
    std::free(pcm);
    pcm = nullptr;
}

int OggStream::Init(PLTwindow, const char*) { return 1; }
void OggStream::SetMaskMode1(int32_t) {}  // leaves the file layer's scrambler modes as they are
void OggStream::SetMaskMode2(int32_t) {}

int OggStream::FileExists(const char* name) { return name && FPKexists(name) ? 1 : 0; }

int OggStream::SetOutput(StreamOut* out) {
    if (state.load() != OGS_STOPPED || threadRunning.load()) return 0;
    output = out;
    if (output) output->SetWakeFlag(&pendingCommands);
    return 1;
}

int OggStream::SetCallback(SoundCallback fn, void* user) {
    if (state.load() != OGS_STOPPED || threadRunning.load()) return 0;
    callbackFn = fn;
    callbackUser = user;
    return 1;
}

bool OggStream::openDecoder() {
    closeDecoder();
    readPos = startOffset;
    vf = OggVorbis_File{};
    const int refused = ov_open_callbacks(this, &vf, nullptr, 0, kCallbacks);
    if (refused < 0) {
        vf = OggVorbis_File{};
        switch (refused) {
            case OV_ENOTVORBIS: openFailure = "not Ogg Vorbis data"; break;
            case OV_EBADHEADER: openFailure = "a broken Vorbis header"; break;
            case OV_EVERSION: openFailure = "a Vorbis version the decoder does not know"; break;
            default: openFailure = "no Vorbis stream the decoder can read"; break;
        }
        return false;
    }
    vfOpen = true;
    vorbis_info* vi = ov_info(&vf, -1);
    // A stream the mixer cannot play is refused here (vorbisfile checks the rest).
    if (!vi || vi->channels < 1 || vi->channels > 8 || vi->rate < 100 || vi->rate > 768000) {
        openFailure = "a channel count or rate the mixer does not play";
        closeDecoder();
        return false;
    }
    ogg_int64_t t = ov_pcm_total(&vf, -1);
    totalFrames = t > 0 ? (int64_t)t : 0;
    return true;
}

void OggStream::closeDecoder() {
    if (vfOpen) ov_clear(&vf);
    vf = OggVorbis_File{};
    vfOpen = false;
}

int OggStream::Open(const char* name) {
    openFailure = "";
    if (data) return 0;
    uint32_t n = 0;
    uint8_t* block = name ? FILEload(name, &n, 0, 0) : nullptr;
    if (!block) {
        openFailure = FileError == 32 ? "no such file" : "the file cannot be read";
        return 0;
    }
    return OpenImage(block, n);
}

int OggStream::OpenImage(uint8_t* block, uint32_t n) {
    openFailure = "";
    if (data || !block) {
        if (block && block != data) FILEfree(block);
        return 0;
    }
    data = block;
    size = n;
    readPos = startOffset = 0;
    decodedBytes = 0;
    if (!pcm) pcm = (uint8_t*)std::malloc(kOGSpcmBufferBytes);
    pcmSize = pcm ? kOGSpcmBufferBytes : 0;
    writePos = 0;
    pending = 0;
    chunk = kOGSchunkBytes;
    if (!pcm) openFailure = "no memory for the decoder";
    if (!pcm || !openDecoder()) {
        Close();
        return 0;
    }
    return 1;
}

int OggStream::Close() {
    if (!data) return 0;
    Stop();
    FILEfree(data);
    data = nullptr;
    size = 0;
    closeDecoder();
    totalFrames = 0;
    return 1;
}

void OggStream::joinThread() {
    if (thread.joinable()) thread.join();
}

int OggStream::Play() {
    if (state.load() != OGS_STOPPED || !output || !callbackFn) return 0;
    joinThread();  // a thread that ended on its own
    // Mended: after a natural end the decoder is closed; it is opened again from the copy.
    if (!vfOpen && (!data || !openDecoder())) return 0;
    readPos = startOffset;
    decodedBytes = 0;
    if (!pcm) pcm = (uint8_t*)std::malloc(kOGSpcmBufferBytes);
    if (!pcm) return 0;
    pcmSize = kOGSpcmBufferBytes;
    writePos = 0;
    pending = 0;
    outputCreated = 0;
    {
        std::lock_guard<std::mutex> g(qlock);
        queue.clear();
        doneId = nextId - 1;
        pendingCommands = 0;
    }
    threadRunning = true;
    state = OGS_PLAYING;  // the thread sets it too; set here so no caller sees it stopped first
    try {
        thread = std::thread(&OggStream::decodeThread, this);
    } catch (...) {
        threadRunning = false;
        state = OGS_STOPPED;
        return 0;
    }
    return 1;
}

int OggStream::send(uint32_t message, int32_t value) {
    uint64_t id;
    {
        std::lock_guard<std::mutex> g(qlock);
        if (!threadRunning.load()) return 1;  // the thread is gone: nothing to wait for
        id = nextId++;
        queue.push_back(Command{message, value, id});
        pendingCommands.fetch_add(1);
    }
    qcv.notify_all();
    if (output) output->Wake();  // a producer waiting for a free segment looks again
    std::unique_lock<std::mutex> g(qlock);
    qcv.wait(g, [&] { return doneId >= id || !threadRunning.load(); });
    return 1;
}

int OggStream::Stop() {
    if (thread.get_id() == std::this_thread::get_id()) return 0;  // never from the decode thread
    if (threadRunning.load()) send(OGS_STOP, 0);
    joinThread();
    return 1;
}

int OggStream::Pause() {
    int32_t s = state.load();
    if (s == OGS_STOPPED || s == OGS_PAUSED) return 1;
    return send(OGS_PAUSE, 0);
}

int OggStream::Resume() {
    if (state.load() != OGS_PAUSED) return 1;
    return send(OGS_RESUME, 0);
}

int64_t OggStream::Tell() {
    int32_t s = state.load();
    // The decode thread's last position: the decoder itself is its thread's alone.
    return s == OGS_PLAYING || s == OGS_PAUSED ? tellFrames.load() : -1;
}

int OggStream::Seek(int32_t frame) {
    int32_t s = state.load();
    if (s != OGS_PLAYING && s != OGS_PAUSED) return 0;
    return send(OGS_SEEK, frame);
}

int OggStream::SetVolume(int32_t left, int32_t right) { return output ? output->SetVolume(left, right) : 0; }

void OggStream::applyLoopStart(int32_t frame) {
    loopStart = frame < 0 ? -1 : (int32_t)std::min<int64_t>(frame, totalFrames);
    if (loopStart >= 0 && loopEnd >= 0 && loopStart > loopEnd) loopEnd = loopStart;
    if (output) output->SetLoop(loopStart, loopEnd);
}

void OggStream::applyLoopEnd(int32_t frame) {
    loopEnd = (int32_t)(frame < 0 ? std::min<int64_t>(totalFrames, INT32_MAX) : std::min<int64_t>(frame, totalFrames));
    if (loopStart >= 0 && loopEnd >= 0 && loopStart >= loopEnd) loopEnd = loopStart;
    if (output) output->SetLoop(loopStart, loopEnd);
}

int OggStream::SetLoopStart(int32_t frame) {
    int32_t s = state.load();
    if (s == OGS_PLAYING || s == OGS_PAUSED) return send(OGS_LOOPSTART, frame);
    applyLoopStart(frame);
    return 1;
}

int OggStream::SetLoopEnd(int32_t frame) {
    int32_t s = state.load();
    if (s == OGS_PLAYING || s == OGS_PAUSED) return send(OGS_LOOPEND, frame);
    applyLoopEnd(frame);
    return 1;
}

bool OggStream::Busy() {
    if (!threadRunning.load()) return false;
    if (waitingForCommands.load()) return false;
    return !(output && output->ProducerBlocked());
}

void OggStream::callback(int32_t event, int32_t value) {
    if (callbackFn) callbackFn(event, value, callbackUser);
}

// ------------------------------------------------------------------ decode thread
void OggStream::handle(const Command& c, bool* seeked) {
    switch (c.message) {
    case OGS_STOP:
        if (output) {
            output->Stop();
            output->Close();
        }
        state = OGS_STOPPED;
        callback(2, 0);
        break;
    case OGS_PAUSE:
        if (output) output->Pause();
        state = OGS_PAUSED;
        break;
    case OGS_RESUME:
        if (output) output->Resume();
        state = OGS_PLAYING;
        break;
    case OGS_SEEK: {
        int32_t frame = c.value < 0 ? 0 : c.value;
        if (output) output->Stop();
        readPos = startOffset;
        decodedBytes = 0;
        if (vfOpen) ov_pcm_seek(&vf, frame);
        // What was decoded before the seek is not played after it.
        pending = 0;
        writePos = 0;
        if (seeked) *seeked = true;
        callback(2, frame);
        break;
    }
    case OGS_LOOPSTART: applyLoopStart(c.value); break;
    case OGS_LOOPEND: applyLoopEnd(c.value); break;
    default: break;
    }
}

// Handles the commands waiting, and while paused waits for more. False once stopped.
bool OggStream::handleCommands(bool* seeked) {
    std::unique_lock<std::mutex> g(qlock);
    for (;;) {
        while (!queue.empty()) {
            Command c = queue.front();
            queue.pop_front();
            g.unlock();
            handle(c, seeked);
            g.lock();
            doneId = c.id;
            pendingCommands.fetch_sub(1);
            qcv.notify_all();
        }
        if (state.load() != OGS_PAUSED) break;
        waitingForCommands = true;
        qcv.wait(g, [&] { return !queue.empty(); });
        waitingForCommands = false;
    }
    return state.load() != OGS_STOPPED;
}

void OggStream::decodeThread() {
    state = OGS_PLAYING;
    vorbis_info* vi = vfOpen ? ov_info(&vf, -1) : nullptr;
    const int32_t channels = vi ? vi->channels : 1;
    const int32_t rate = vi ? (int32_t)vi->rate : 44100;
    const int32_t align = channels * 2;  // the output is always 16-bit
    const int64_t bytesPerSecond = (int64_t)rate * align;
    callback(2, 0);
    if (vfOpen) ov_pcm_seek_page(&vf, 0);
    if (readPos >= size) readPos = startOffset;
    int64_t previous = 0;
    int64_t lastSecond = 0;
    bool ended = !vfOpen;
    bool outputFailed = false;
    tellFrames = 0;

    // Writes n bytes from the start of pcm, handling commands that arrive while the ring
    // is full. 1 written, 0 dropped by a seek, -1 stopped, -2 the output is gone.
    auto push = [&](uint32_t n) -> int {
        for (;;) {
            if (output->WriteChunk(pcm, n)) return 1;
            if (output->Lost()) return -2;
            bool seeked = false;
            if (!handleCommands(&seeked)) return -1;
            if (seeked) return 0;
        }
    };

    while (true) {
        if (ended && pending <= 0) break;
        bool seeked = false;
        if (!ended) {
            int bitstream = 0;
            long r = ov_read(&vf, (char*)pcm + writePos, kOGSreadBytes, 0, 2, 1, &bitstream);
            // Mended: a decode error ends the stream, and so does the end of the data
            // (a file shorter than it says would otherwise be read again and again).
            int64_t frames = r > 0 ? r / align : 0;
            if (r <= 0) ended = true;
            int64_t position = ov_pcm_tell(&vf);
            const int64_t end = loopEnd >= 0 ? loopEnd : totalFrames;
            const bool loops = loopStart >= 0 && end > loopStart;  // an empty loop is no loop
            if (!ended && loops && position >= end) {
                frames = std::clamp<int64_t>(end - previous, 0, frames);
                if (ov_pcm_seek(&vf, loopStart) != 0) ended = true;
                // Mended: the frames of the next read count from the loop start, so a loop
                // shorter than one read never moves the write pointer back.
                position = loopStart;
            } else if (!loops && position >= end) {
                ended = true;  // the whole read counts
            }
            int32_t bytes = (int32_t)(frames * align);
            pending += bytes;
            writePos += (uint32_t)bytes;
            decodedBytes += bytes;
            previous = position;
            tellFrames = position;
        }
        if (ended || pending >= chunk) {
            int32_t n = std::min(pending, chunk);
            if (n > 0) {
                if (!outputCreated) {
                    StreamFormat f{channels, 16, rate, chunk};
                    if (!output->Create(0, f)) {
                        outputFailed = true;
                        break;
                    }
                    output->SetTotal((int32_t)std::min<int64_t>(totalFrames, INT32_MAX));
                    output->SetStaticLoop(-1, -1);
                    outputCreated = 1;
                }
                int r = push((uint32_t)n);
                if (r == -1) break;
                if (r == -2) {
                    outputFailed = true;
                    break;
                }
                if (r == 1) {
                    pending -= n;
                    std::memmove(pcm, pcm + n, (size_t)pending);
                    writePos = (uint32_t)pending;
                } else {
                    seeked = true;
                }
            }
        }
        int64_t second = bytesPerSecond > 0 ? decodedBytes / bytesPerSecond : 0;
        if (second != lastSecond) {
            callback(2, 0);
            lastSecond = second;
        }
        if (!handleCommands(&seeked)) break;
        if (seeked && vfOpen) {
            previous = ov_pcm_tell(&vf);
            ended = false;
        }
    }

    if (state.load() != OGS_STOPPED) {
        // The natural end (or an output that failed): silence through the whole ring,
        // so that everything written before has been heard, then finish.
        if (ended && !outputFailed && outputCreated) {
            std::memset(pcm, 0, (size_t)chunk);
            for (int i = 0; i < kStreamSegments + 1; i++)
                if (push((uint32_t)chunk) < 0) break;
        }
        if (state.load() != OGS_STOPPED) {
            if (output) output->Close();
            state = OGS_STOPPED;
            callback(2, 0);
            callback(1, 0);
        }
    }
    closeDecoder();
    // Every command still waiting is answered, so no caller waits on a thread that is gone.
    std::lock_guard<std::mutex> g(qlock);
    while (!queue.empty()) {
        doneId = queue.front().id;
        queue.pop_front();
        pendingCommands.fetch_sub(1);
    }
    threadRunning = false;
    qcv.notify_all();
}

// ------------------------------------------------------------------ whole decode
int OggStream::DecodeToChannel(int32_t ch) {
    DSLChannel* c = DSLgetChannel(ch);
    if (!c || threadRunning.load()) return 0;
    if (!vfOpen && (!data || !openDecoder())) return 0;
    vorbis_info* vi = ov_info(&vf, -1);
    if (!vi) return 0;
    const int32_t channels = vi->channels;
    const WaveFormat w = WAVmakeFormat(channels, 16, (int32_t)vi->rate);
    // Mended: the size is computed in 64 bits and bounded.
    const uint64_t bytes = (uint64_t)totalFrames * (uint64_t)channels * 2;
    if (totalFrames <= 0 || bytes > kOGSmaxWholeBytes) return 0;
    c->format = w;
    c->pcmBytes = (uint32_t)bytes;
    c->totalSamples = (int32_t)totalFrames;
    c->streamLoopStart = c->streamLoopEnd = -1;
    c->loopStart = loopStart;
    c->loopEnd = loopEnd;
    if (!DSLcreateBuffer(ch)) {
        c->flags &= ~kDSLogg;
        return 0;
    }
    c->flags |= kDSLogg;
    readPos = startOffset;
    ov_pcm_seek_page(&vf, 0);
    decodedBytes = 0;
    for (;;) {
        int bitstream = 0;
        long r = ov_read(&vf, (char*)pcm, kOGSreadBytes, 0, 2, 1, &bitstream);
        if (r <= 0) break;
        // Mended: never past the buffer (a write there would wrap onto its start).
        uint32_t n = (uint32_t)std::min<uint64_t>((uint64_t)r, bytes - (uint64_t)decodedBytes);
        if (n == 0) break;
        DSLwriteBuffer(ch, (uint32_t)decodedBytes, pcm, n);
        decodedBytes += n;
    }
    // What the decoder did not give stays silent: a new buffer is silent already.
    return 1;
}
