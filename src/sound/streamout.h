// The streaming output: one sound channel as a ring of 8 equal segments that a producer
// (an Ogg stream's decode thread) fills chunk by chunk while the mixer plays it in a
// loop. A count of free segments makes WriteChunk wait while the ring is full; the
// mixer gives a segment back each time the cursor passes the segment's last frame, and
// stops and rewinds the channel when the ring has run dry.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct StreamFormat {
    int32_t channels;
    int32_t bitsPerSample;  // the decoder always gives 16
    int32_t sampleRate;
    int32_t chunkBytes;     // the decoder gives 65536
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual int Create(uint32_t flags, const StreamFormat& format) = 0;
    virtual int Close() = 0;
    virtual int WriteChunk(const void* data, uint32_t bytes) = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int SetVolume(int32_t left, int32_t right) = 0;
    virtual int SegmentCount() = 0;
    virtual uint32_t GetPosition(uint32_t playFrame) = 0;
    virtual int SetTotal(int32_t frames) = 0;
    virtual int SetLoop(int32_t start, int32_t end) = 0;
    virtual int SetStaticLoop(int32_t start, int32_t end) = 0;
};

constexpr int kStreamSegments = 8;

class StreamOut : public SoundOutput {
public:
    StreamOut();
    ~StreamOut() override;
    // flags are not used. Builds the ring (8 x chunkBytes) on the channel. 1 / 0.
    int Create(uint32_t flags, const StreamFormat& format) override;
    int Close() override;
    // Waits for a free segment, writes, and starts the channel on the first chunk.
    // 1 written; 0 refused, or woken without writing (a stop or other command waiting
    // for the producer, the output closed, or its channel taken over: Lost()).
    int WriteChunk(const void* data, uint32_t bytes) override;
    int Stop() override;
    int Pause() override { return 0; }
    int Resume() override { return 0; }
    int SetVolume(int32_t left, int32_t right) override;  // refused (0) when not created; else 0 too
    int SegmentCount() override { return kStreamSegments; }
    uint32_t GetPosition(uint32_t playFrame) override;
    int SetTotal(int32_t frames) override;
    int SetLoop(int32_t start, int32_t end) override;
    int SetStaticLoop(int32_t start, int32_t end) override;

    // The producer's pending-command count: WriteChunk also wakes (without writing)
    // while it is above 0, so that a stop never waits for a segment to play.
    void SetWakeFlag(const std::atomic<int>* pending);
    // Wakes a waiting WriteChunk to look at its conditions again.
    void Wake();
    // The channel was given a new buffer by someone else since Create.
    bool Lost();
    // The producer is waiting in WriteChunk on a full ring (nothing more it can do
    // until the mixer plays on).
    bool ProducerBlocked();
    int FreeSegments();
    int Playing();

    int32_t channel = -1;  // set by the owner right after construction

private:
    static int notifyThunk(void* user, int index);
    int onNotify(int index);
    bool channelIsOurs();

    int32_t runFlag = 1;
    std::atomic<int32_t> state{-1};  // -1 not created, 0 created
    int32_t segment = 0;  // the segment the next WriteChunk fills
    uint32_t writeOffset = 0;
    int32_t volLeft = 0, volRight = 0;
    uint32_t playedBytes = 0;
    uint32_t writtenBytes = 0;
    int32_t playing = 0;
    uint32_t ringBytes = 0;
    uint32_t blockAlign = 0;
    uint32_t generation = 0;  // of the channel's buffer at Create
    int32_t freeSegments = kStreamSegments;
    bool waiting = false;   // the producer waits in WriteChunk
    bool inFlight = false;  // the producer holds a segment it is writing
    const std::atomic<int>* wakeFlag = nullptr;
    std::mutex lock;  // segments, write offset and playing, shared with the mixer
    std::condition_variable freed;
    std::mutex volumeLock;  // the stored volumes and their application
};
