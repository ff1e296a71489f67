// The Ogg Vorbis stream: decodes one file held whole in memory, either streamed by a
// decode thread of its own (looping sample-exactly, pushing 64 KB chunks into a
// streaming output) or decoded whole into a channel's static buffer. Commands reach the
// decode thread synchronously through its queue, between two reads.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vorbis/vorbisfile.h>
#include "platform/platform.h"

class StreamOut;

// Progress callback: (2, 0) started, stopped, finished or one more second decoded;
// (2, frame) a seek reached frame; (1, 0) played to its natural end.
using SoundCallback = int32_t (*)(int32_t event, int32_t value, void* user);

// Thread commands.
enum : uint32_t {
    OGS_STOP = 0x8000,
    OGS_PAUSE = 0x8001,
    OGS_RESUME = 0x8002,
    OGS_SEEK = 0x8003,
    OGS_LOOPSTART = 0x8004,
    OGS_LOOPEND = 0x8005,
};

class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual int Init(PLTwindow window, const char* title) = 0;
    virtual void SetFolders(const char* base, const char* alternate, int32_t flag) = 0;
    virtual void SetMaskMode1(int32_t mode) = 0;
    virtual int32_t SetMaskWord1(int32_t word) = 0;
    virtual void SetMaskMode2(int32_t mode) = 0;
    virtual int32_t SetMaskWord2(int32_t word) = 0;
    virtual int32_t Reserved1(int32_t a, int32_t b) = 0;
    virtual void Reserved2(int32_t a) = 0;
    virtual int FileExists(const char* name) = 0;
    virtual int SetOutput(StreamOut* output) = 0;
    virtual int SetCallback(SoundCallback fn, void* user) = 0;
    virtual int Open(const char* name) = 0;
    virtual int Close() = 0;
    virtual int32_t GetState() = 0;
    virtual int Play() = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int64_t Tell() = 0;
    virtual int Seek(int32_t frame) = 0;
    virtual int SetVolume(int32_t left, int32_t right) = 0;
    virtual int SetLoopStart(int32_t frame) = 0;
    virtual int SetLoopEnd(int32_t frame) = 0;
    virtual int DecodeToChannel(int32_t ch) = 0;
};

constexpr uint32_t kOGSpcmBufferBytes = 262144;
constexpr int32_t kOGSchunkBytes = 65536;
constexpr int32_t kOGSreadBytes = 8192;
// The largest sound decoded whole into a channel (bytes of PCM): about 25 minutes of
// 44.1 kHz stereo. Sizes from the file are computed in 64 bits and checked against it.
constexpr uint64_t kOGSmaxWholeBytes = 256u << 20;

enum : int32_t { OGS_STOPPED = 0, OGS_PLAYING = 1, OGS_PAUSED = 2 };

class OggStream : public SoundStream {
public:
    OggStream();
    ~OggStream() override;
    int Init(PLTwindow window, const char* title) override;
    void SetFolders(const char*, const char*, int32_t) override {}
    void SetMaskMode1(int32_t mode) override;
    int32_t SetMaskWord1(int32_t word) override { return word; }
    void SetMaskMode2(int32_t mode) override;
    int32_t SetMaskWord2(int32_t word) override { return word; }
    int32_t Reserved1(int32_t, int32_t) override { return 0; }
    void Reserved2(int32_t) override {}
    int FileExists(const char* name) override;
    int SetOutput(StreamOut* output) override;
    int SetCallback(SoundCallback fn, void* user) override;
    int Open(const char* name) override;
    // Open over an image the stream takes over (a FILEload block, freed with FILEfree).
    int OpenImage(uint8_t* block, uint32_t size);
    int Close() override;
    int32_t GetState() override { return state.load(); }
    int Play() override;
    int Stop() override;
    int Pause() override;
    int Resume() override;
    int64_t Tell() override;
    int Seek(int32_t frame) override;
    int SetVolume(int32_t left, int32_t right) override;
    int SetLoopStart(int32_t frame) override;
    int SetLoopEnd(int32_t frame) override;
    int DecodeToChannel(int32_t ch) override;

    // Whether the decode thread runs and has something to do (not waiting on a full
    // ring, not paused): the headless device waits for such streams before it renders.
    bool Busy();
    int32_t LoopStart() const { return loopStart; }
    int32_t LoopEnd() const { return loopEnd; }
    int64_t TotalFrames() const { return totalFrames; }  // the file's length in frames, 0 when closed
    // Why the last Open failed, in words for the debug printer ("" when it did not).
    const char* OpenFailure() const { return openFailure; }

    int32_t poolIndex = -1;

    // vorbisfile's memory callbacks (the data source is the stream).
    static size_t memRead(void* ptr, size_t size, size_t count, void* source);
    static int memSeek(void* source, ogg_int64_t offset, int origin);
    static int memClose(void* source);
    static long memTell(void* source);

private:
    struct Command {
        uint32_t message;
        int32_t value;
        uint64_t id;
    };
    bool openDecoder();
    void closeDecoder();
    void decodeThread();
    bool handleCommands(bool* seeked);
    void handle(const Command& c, bool* seeked);
    void applyLoopStart(int32_t frame);
    void applyLoopEnd(int32_t frame);
    int send(uint32_t message, int32_t value);
    void joinThread();
    void callback(int32_t event, int32_t value);

    uint8_t* data = nullptr;  // the FILEload block
    uint32_t size = 0;
    uint32_t readPos = 0;
    uint32_t startOffset = 0;
    int64_t decodedBytes = 0;
    std::thread thread;
    std::atomic<bool> threadRunning{false};
    std::atomic<int32_t> state{OGS_STOPPED};
    SoundCallback callbackFn = nullptr;
    void* callbackUser = nullptr;
    StreamOut* output = nullptr;
    int32_t outputCreated = 0;
    uint8_t* pcm = nullptr;
    uint32_t pcmSize = 0;
    uint32_t writePos = 0;  // offset of the write pointer in pcm
    int32_t pending = 0;
    int32_t chunk = kOGSchunkBytes;
    int32_t loopStart = -1, loopEnd = -1;
    OggVorbis_File vf{};
    bool vfOpen = false;
    const char* openFailure = "";
    int64_t totalFrames = 0;           // ov_pcm_total at open
    std::atomic<int64_t> tellFrames{0};  // the decode thread's position, for Tell

    // The command queue of the decode thread.
    std::mutex qlock;
    std::condition_variable qcv;
    std::deque<Command> queue;
    uint64_t nextId = 1, doneId = 0;
    std::atomic<int> pendingCommands{0};
    std::atomic<bool> waitingForCommands{false};
};

// The pool: the master stream and one per channel.
constexpr int kOGSpool = 33;
int OGSpoolReset();
OggStream* OGSpoolCreate();
void OGSpoolDelete(OggStream* stream);
void OGSpoolDeleteAll();
OggStream* OGSpoolEntry(int32_t i);  // null outside 0-32 or when empty
