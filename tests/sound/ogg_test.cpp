// Ogg Vorbis through the channel layer: decoded whole into a channel, and streamed
// through the eight-segment ring with its loop, its end and its stops. Expected sound
// is what vorbisfile itself decodes from the same file.
#include "soundfix.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

struct Decoded {
    SndBytes file;
    std::vector<int16_t> pcm;  // interleaved
    int channels = 0;
    int frames() const { return (int)pcm.size() / channels; }
};

Decoded tone(int channels, int frames, int rate = 44100) {
    Decoded d;
    d.file = OGGfile(channels, rate, SNDtone(channels, frames, rate));
    EXPECT_TRUE(OGGdecodeAll(d.file, &d.pcm, &d.channels));
    EXPECT_EQ(d.frames(), frames);
    return d;
}

// Frame k of a stream that plays [0, loopEnd) then [loopStart, loopEnd) for ever.
int looped(int k, int loopStart, int loopEnd) {
    return k < loopEnd ? k : loopStart + (k - loopEnd) % (loopEnd - loopStart);
}

struct Events {
    std::vector<std::pair<int32_t, int32_t>> list;
};
int32_t record(int32_t event, int32_t value, void* user) {
    ((Events*)user)->list.emplace_back(event, value);
    return 0;
}

class Ogg : public SoundTest {
protected:
    // Renders ticks until the channel's stream has stopped (at most maxTicks).
    std::vector<int16_t> ticksUntilStopped(int ch, int maxTicks) {
        HLaudioCapture(1);
        for (int i = 0; i < maxTicks && OGGstreams[ch]->GetState() != OGS_STOPPED; i++) PLTaudioTick(15);
        std::vector<int16_t> s = HLaudioSamples();
        HLaudioCapture(0);
        return s;
    }
};

TEST_F(Ogg, DecodedWholeIntoAChannelAsAStaticBuffer) {
    Decoded d = tone(1, 30000);
    put("mono.ogg", d.file);
    ASSERT_EQ(OGGopen(4, "Sound\\mono.ogg"), 1);
    ASSERT_EQ(OGGdecodeToChannel(4), 1);
    ASSERT_EQ(OGGclose(4), 1);
    const DSLChannel& c = DSLChannels[4];
    EXPECT_EQ(c.pcmBytes, 30000u * 2);  // 16-bit mono, exactly the length
    EXPECT_EQ(c.totalSamples, 30000);
    EXPECT_EQ(c.format.channels, 1);
    EXPECT_EQ(c.format.bitsPerSample, 16);
    EXPECT_EQ(c.format.formatTag, 1);
    EXPECT_EQ(c.streamLoopStart, -1);
    EXPECT_EQ(c.loopEnd, -1);
    DSLsetVolume(4, 100);
    ASSERT_EQ(DSLplay(4, 0), 1);
    std::vector<int16_t> out = mix(31000);
    for (int k = 0; k < 30000; k++) {
        ASSERT_EQ(out[2 * k], d.pcm[k]) << k;
        ASSERT_EQ(out[2 * k + 1], d.pcm[k]);
    }
    EXPECT_EQ(out[2 * 30500], 0);
}

TEST_F(Ogg, LoopPointsWhileStoppedAreBoundedByTheLength) {
    put("t.ogg", tone(2, 20000).file);
    ASSERT_EQ(OGGopen(2, "Sound\\t.ogg"), 1);
    OggStream* s = OGGstreams[2];
    EXPECT_EQ(s->TotalFrames(), 20000);
    s->SetLoopEnd(-5);
    EXPECT_EQ(s->LoopEnd(), 20000);
    s->SetLoopStart(25000);
    EXPECT_EQ(s->LoopStart(), 20000);
    EXPECT_EQ(s->LoopEnd(), 20000);
    s->SetLoopStart(-3);
    s->SetLoopEnd(700);
    EXPECT_EQ(s->LoopStart(), -1);
    EXPECT_EQ(s->LoopEnd(), 700);
    // Passed on to the channel for its logical position.
    EXPECT_EQ(DSLChannels[2].streamLoopStart, -1);
    EXPECT_EQ(DSLChannels[2].streamLoopEnd, 700);
    EXPECT_EQ(s->Stop(), 1);  // stopped already: at once
}

TEST_F(Ogg, MusicLoopsGaplesslyThroughTheRing) {
    Decoded d = tone(2, 100000);
    put("bgm.ogg", d.file);
    struct Case {
        int32_t loopStart, loopEnd, effectiveEnd;
    } cases[] = {{20000, 90000, 90000}, {20000, -1, 100000}};  // -1: the end of the file
    for (const Case& c : cases) {
        ASSERT_EQ(OGGopen(0, "Sound\\bgm.ogg"), 1);
        ASSERT_EQ(OGGplay(0, "Sound\\bgm.ogg", c.loopStart, c.loopEnd, 100, 100), 1);
        EXPECT_STREQ(DSLChannels[0].name, "Sound\\bgm.ogg");
        std::vector<int16_t> out = ticks(500);
        ASSERT_EQ(out.size(), (size_t)500 * 15 * 44100 / 1000 * 2);
        const int frames = (int)out.size() / 2;
        for (int k = 0; k < frames; k++) {
            int f = looped(k, c.loopStart, c.effectiveEnd);
            ASSERT_EQ(out[2 * k], d.pcm[2 * f]) << "frame " << k << " loop end " << c.loopEnd;
            ASSERT_EQ(out[2 * k + 1], d.pcm[2 * f + 1]) << "frame " << k;
        }
        // The logical position wraps the same way, also for a loop that ends where the
        // file does (the original wrapped that one to 0).
        EXPECT_EQ(OGGgetPosition(0), looped(frames, c.loopStart, c.effectiveEnd)) << c.loopEnd;
        EXPECT_EQ(OGGstop(0), 1);
        EXPECT_EQ(DSLgetPlayPos(0), -1);
    }
}

TEST_F(Ogg, SeekPauseAndResumeReachTheDecodeThread) {
    Decoded d = tone(2, 200000);
    put("bgm.ogg", d.file);
    ASSERT_EQ(OGGopen(0, "Sound\\bgm.ogg"), 1);
    Events ev;
    ASSERT_EQ(OGGstreams[0]->SetCallback(record, &ev), 1);
    ASSERT_EQ(OGGplay(0, "bgm", 0, -1, 100, 100), 1);
    OggStream* s = OGGstreams[0];
    std::vector<int16_t> a = ticks(10);
    // A seek empties the ring; what plays next is the music from the frame sought.
    ASSERT_EQ(s->Seek(50000), 1);
    EXPECT_NE(std::find(ev.list.begin(), ev.list.end(), std::make_pair(2, 50000)), ev.list.end());
    std::vector<int16_t> b = ticks(10);
    for (size_t k = 0; k < b.size() / 2; k++) ASSERT_EQ(b[2 * k], d.pcm[2 * (50000 + k)]) << k;
    // Paused, the decoder waits between reads; the ring plays out and stops; resumed,
    // the music goes on from where the decoder was, nothing lost or doubled.
    ASSERT_EQ(s->Pause(), 1);
    EXPECT_EQ(s->GetState(), OGS_PAUSED);
    EXPECT_GE(s->Tell(), 50000);
    std::vector<int16_t> c = ticks(300);
    ASSERT_EQ(s->Resume(), 1);
    EXPECT_EQ(s->GetState(), OGS_PLAYING);
    std::vector<int16_t> e = ticks(100);
    // What was heard: b, then c until the ring ran dry, then e.
    size_t cut = c.size() / 2;
    while (cut > 0 && c[2 * (cut - 1)] == 0 && c[2 * cut - 1] == 0) cut--;
    ASSERT_LT(cut, c.size() / 2);  // it did run dry
    std::vector<int16_t> heard;
    for (size_t k = 0; k < b.size() / 2; k++) heard.push_back(b[2 * k]);
    for (size_t k = 0; k < cut; k++) heard.push_back(c[2 * k]);
    for (size_t k = 0; k < e.size() / 2; k++) heard.push_back(e[2 * k]);
    for (size_t k = 0; k < heard.size(); k++) ASSERT_EQ(heard[k], d.pcm[2 * looped(50000 + (int)k, 0, 200000)]) << k;
    EXPECT_EQ(OGGstop(0), 1);
}

TEST_F(Ogg, ALoopShorterThanOneReadFollowsExactly) {
    Decoded d = tone(2, 20000);
    put("s.ogg", d.file);
    ASSERT_EQ(OGGopen(1, "Sound\\s.ogg"), 1);
    ASSERT_EQ(OGGplay(1, "s", 1000, 1500, 100, 100), 1);
    std::vector<int16_t> out = ticks(200);
    for (int k = 0; k < (int)out.size() / 2; k++) ASSERT_EQ(out[2 * k], d.pcm[2 * looped(k, 1000, 1500)]) << k;
}

TEST_F(Ogg, WithoutALoopTheStreamEndsAfterNineSilentChunksAndPlaysAgain) {
    Decoded d = tone(2, 30000);
    put("once.ogg", d.file);
    ASSERT_EQ(OGGopen(3, "Sound\\once.ogg"), 1);
    Events ev;
    ASSERT_EQ(OGGstreams[3]->SetCallback(record, &ev), 1);
    for (int round = 0; round < 2; round++) {
        ev.list.clear();
        ASSERT_EQ(OGGplay(3, "once", -1, -1, 100, 100), 1);
        std::vector<int16_t> out = ticksUntilStopped(3, 2000);
        ASSERT_EQ(OGGstreams[3]->GetState(), OGS_STOPPED) << "round " << round;
        const int frames = (int)out.size() / 2;
        // Everything was heard before the stream finished: the data, then silence only.
        ASSERT_GE(frames, 30000);
        for (int k = 0; k < 30000; k++) ASSERT_EQ(out[2 * k], d.pcm[2 * k]) << k;
        for (int k = 30000; k < frames; k++) ASSERT_EQ(out[2 * k], 0) << k;
        ASSERT_GE(ev.list.size(), 3u);
        EXPECT_EQ(ev.list.front(), std::make_pair(2, 0));
        EXPECT_EQ(ev.list[ev.list.size() - 2], std::make_pair(2, 0));
        EXPECT_EQ(ev.list.back(), std::make_pair(1, 0));
        EXPECT_EQ(DSLgetPlayPos(3), -1);  // the output closed its channel
    }
}

TEST_F(Ogg, AnEmptyLoopIsNoLoop) {
    Decoded d = tone(2, 20000);
    put("e.ogg", d.file);
    ASSERT_EQ(OGGopen(5, "Sound\\e.ogg"), 1);
    ASSERT_EQ(OGGplay(5, "e", 5000, 5000, 100, 100), 1);
    std::vector<int16_t> out = ticksUntilStopped(5, 2000);
    ASSERT_EQ(OGGstreams[5]->GetState(), OGS_STOPPED);
    // It ends with the read that reached the loop end (which counts whole, as for the end
    // of a sound without a loop): at most one read of 2048 frames more.
    int k = 0;
    for (; k < 5000 + 2048 && out[2 * k] == d.pcm[2 * k]; k++) {}
    EXPECT_GE(k, 5000);
    for (; k < (int)out.size() / 2; k++) ASSERT_EQ(out[2 * k], 0) << k;
}

// Runs f on another thread and says whether it came back within the time (a hang
// fails the test instead of holding it).
template <class F>
bool returnsWithin(std::chrono::milliseconds limit, F f) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        f();
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done) {
        t.detach();
        return false;
    }
    t.join();
    return true;
}

TEST_F(Ogg, StopUnblocksAProducerWaitingOnAFullRing) {
    put("long.ogg", tone(2, 200000).file);
    put("fx.wav", WAVfile(2, 44100, 16, std::vector<int16_t>(2000, 5000)));
    enum { kStop, kChannelStopped, kChannelReused } kinds[] = {kStop, kChannelStopped, kChannelReused};
    for (auto kind : kinds) {
        ASSERT_EQ(OGGopen(7, "Sound\\long.ogg"), 1);
        ASSERT_EQ(OGGplay(7, "long", 0, -1, 100, 100), 1);
        OGGsettle();  // the ring is full; nothing renders, so the producer waits
        ASSERT_TRUE(OGGoutputs[7]->ProducerBlocked());
        if (kind == kChannelStopped) {
            DSLstop(7);  // behind the stream's back: the ring never plays on
        }
        if (kind == kChannelReused) {
            ASSERT_EQ(DSLloadTable(7, "Sound\\fx.wav"), 1);
        }
        EXPECT_TRUE(returnsWithin(std::chrono::seconds(10), [] { OGGstop(7); })) << kind;
        EXPECT_EQ(OGGstreams[7]->GetState(), OGS_STOPPED);
        if (kind == kChannelReused) {
            // The sound that took the channel over is left as it is.
            DSLsetVolume(7, 100);
            ASSERT_EQ(DSLplay(7, 0), 1);
            std::vector<int16_t> out = mix(100);
            EXPECT_EQ(out[0], 5000);
            EXPECT_EQ(out[199], 5000);
        }
        ASSERT_EQ(OGGclose(7), 1);
    }
}

TEST_F(Ogg, OpeningAChannelThatStreamsStopsItsMusic) {
    put("long.ogg", tone(2, 200000).file);
    ASSERT_EQ(OGGopen(8, "Sound\\long.ogg"), 1);
    ASSERT_EQ(OGGplay(8, "long", 0, -1, 100, 100), 1);
    ticks(3);
    EXPECT_TRUE(returnsWithin(std::chrono::seconds(10), [] { OGGopen(8, "Sound\\long.ogg"); }));
    EXPECT_EQ(OGGstreams[8]->GetState(), OGS_STOPPED);
    EXPECT_EQ(DSLgetPlayPos(8), -1);
}

TEST_F(Ogg, FilesThatGiveNoSoundNeverHoldThePlayer) {
    put("empty.ogg", OGGfile(2, 44100, {}));
    SndBytes cut = tone(2, 400000).file;
    cut.resize(cut.size() * 3 / 4);
    std::vector<int16_t> there;
    OGGdecodeAll(cut, &there);
    ASSERT_GT(there.size(), 20000u);
    put("cut.ogg", cut);
    put("junk.ogg", SndBytes(5000, 0x5A));
    // Headers and no audio: Play starts, nothing is ever written, the wait ends.
    ASSERT_EQ(OGGopen(10, "Sound\\empty.ogg"), 1);
    EXPECT_TRUE(returnsWithin(std::chrono::seconds(10), [] { EXPECT_EQ(OGGplay(10, "empty", 0, -1, 100, 100), 0); }));
    // Not an Ogg file: it does not open.
    EXPECT_EQ(OGGopen(11, "Sound\\junk.ogg"), 0);
    EXPECT_EQ(OGGplay(11, "junk", 0, -1, 100, 100), 0);
    EXPECT_EQ(OGGclose(11), 1);  // the half-made pair goes
    EXPECT_EQ(OGGopen(11, "Sound\\missing.ogg"), 0);
    // Cut in the middle: what is there plays, then it ends.
    ASSERT_EQ(OGGopen(12, "Sound\\cut.ogg"), 1);
    ASSERT_EQ(OGGplay(12, "cut", -1, -1, 100, 100), 1);
    std::vector<int16_t> out = ticksUntilStopped(12, 3000);
    EXPECT_EQ(OGGstreams[12]->GetState(), OGS_STOPPED);
    EXPECT_GE(out.size(), there.size());
    // Damaged pages in the middle of a looping music: it plays on or ends, and stops.
    SndBytes bad = tone(2, 400000).file;
    for (size_t i = bad.size() / 2; i < bad.size() / 2 + 3000; i++) bad[i] ^= 0xA5;
    put("bad.ogg", bad);
    ASSERT_EQ(OGGopen(13, "Sound\\bad.ogg"), 1);
    ASSERT_EQ(OGGplay(13, "bad", 0, -1, 100, 100), 1);
    ticks(1500);
    EXPECT_TRUE(returnsWithin(std::chrono::seconds(10), [] { OGGstop(13); }));
}

TEST_F(Ogg, WithoutAPairEveryCallFails) {
    EXPECT_EQ(OGGgetPosition(6), -1);
    EXPECT_EQ(OGGplay(6, "x", 0, -1, 100, 100), 0);
    EXPECT_EQ(OGGstop(6), 0);
    EXPECT_EQ(OGGsetLoop(6, 0, 100), 0);
    EXPECT_EQ(OGGsetVolume(6, 50, 50), 0);
    EXPECT_EQ(OGGdecodeToChannel(6), -1);
    EXPECT_EQ(OGGclose(6), 0);
    put("t.ogg", tone(1, 1000).file);
    EXPECT_EQ(OGGfileExists("Sound\\t.ogg"), 1);
    EXPECT_EQ(OGGfileExists("Sound\\none.ogg"), 0);
    EXPECT_EQ(OGGreinit(), 1);
    OGGshutdown();
    EXPECT_EQ(OGGopen(6, "Sound\\t.ogg"), 0);
    EXPECT_EQ(OGGreinit(), 0);
    EXPECT_EQ(OGGinit(), 1);
}

class Ring : public SoundTest {};

TEST_F(Ring, RunsDryStopsRewindsAndRestarts) {
    StreamOut out;
    out.channel = 6;
    ASSERT_EQ(out.Create(0, StreamFormat{2, 16, 44100, 65536}), 1);
    EXPECT_EQ(out.SegmentCount(), 8);
    EXPECT_EQ(DSLChannels[6].pcmBytes, 8u * 65536);
    std::vector<int16_t> a(32768, 0), b(32768, 0);
    for (size_t i = 0; i < a.size(); i++) {
        a[i] = (int16_t)(i / 2 + 1);
        b[i] = (int16_t)-(int)(i / 2 + 1);
    }
    // Until its owner sets a volume the output plays silently.
    ASSERT_EQ(out.WriteChunk(a.data(), 65536), 1);
    EXPECT_EQ(out.Playing(), 1);
    EXPECT_EQ(mix(100)[0], 0);
    out.Stop();
    EXPECT_EQ(out.FreeSegments(), 8);

    out.SetVolume(100, 100);
    ASSERT_EQ(out.WriteChunk(a.data(), 65536), 1);
    std::vector<int16_t> s = mix(20000);
    for (int k = 0; k < 16384; k++) ASSERT_EQ(s[2 * k], k + 1) << k;
    // Its only segment played: the ring ran dry, stopped and went back to its start.
    for (int k = 16384; k < 20000; k++) ASSERT_EQ(s[2 * k], 0) << k;
    EXPECT_EQ(out.Playing(), 0);
    EXPECT_EQ(out.FreeSegments(), 8);
    EXPECT_EQ(DSLgetPlayPos(6), -1);
    EXPECT_EQ(out.GetPosition(0), 0u);
    // The next chunk starts it again from offset 0.
    ASSERT_EQ(out.WriteChunk(b.data(), 40000), 1);  // less than a chunk
    EXPECT_EQ(out.GetPosition(0), 10000u);           // the write offset moved by its own size
    EXPECT_EQ(out.Playing(), 1);
    s = mix(10000);
    for (int k = 0; k < 10000; k++) ASSERT_EQ(s[2 * k], -(k + 1)) << k;
    EXPECT_EQ(out.Close(), 1);
    EXPECT_EQ(out.WriteChunk(b.data(), 100), 0);  // closed: refused
    EXPECT_EQ(out.SetVolume(50, 50), 0);
}

}  // namespace
