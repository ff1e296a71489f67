/*
 * Gives each of the 32 sound channels a stream that decodes and an output that plays, and keeps
 * one further stream as the master for folder setup and file queries. OGGinit must fill the
 * function table and create the master before OGGopen accepts a channel. From there a sound goes
 * one of two ways: OGGdecodeToChannel decodes it whole into the channel, or OGGplay starts the
 * decode thread that feeds the output. OGGclose, a new OGGopen or OGGshutdown ends the pair.
 */
#include "sound/ogg.h"
#include "base/appinfo.h"
#include "base/appstate.h"
#include "base/checked.h"
#include "base/trace.h"
#include "files/fpk.h"
#include "script/debug.h"
#include "sound/dsl.h"

#include <chrono>
#include <new>
#include <thread>

OGGmoduleTable OGGmodule;
// Comes from the same pool as the channel streams, so it takes one entry besides their 32.
OggStream* OGGmaster;
OggStream* OGGstreams[32];
StreamOut* OGGoutputs[32];

namespace {

// How long OGGplay waits for the first chunk, and the headless device for a producer.
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kSettleWait = std::chrono::seconds(5);

bool moduleUp() { return OGGmodule.initResult && OGGmodule.destroy && OGGmodule.destroyAll && OGGmodule.create; }

bool validChannel(int32_t ch) { return ch >= 0 && ch < 32; }

bool hasPair(int32_t ch) { return validChannel(ch) && OGGstreams[ch] && OGGoutputs[ch]; }

// Destroys the channel's stream (its decode thread ends first) and deletes its output.
void dropPair(int32_t ch) {
    // The stream goes first because ending its thread still uses the output: the stop command
    // wakes, stops and closes it.
    if (OGGstreams[ch]) {
        if (OGGmodule.destroy) OGGmodule.destroy(OGGstreams[ch]);
        else delete OGGstreams[ch];
    }
    OGGstreams[ch] = nullptr;
    delete OGGoutputs[ch];
    OGGoutputs[ch] = nullptr;
}

void wakeOutput(int32_t ch) {
    if (validChannel(ch) && OGGoutputs[ch]) OGGoutputs[ch]->Wake();
}

void tellMaster() {
    OGGmaster->Init(AppState.mainWindow, APPinfoText(0));
    OGGmaster->SetFolders(AppState.baseFolder, FILEaltFolder, 1);
}

}  // namespace

// Play refuses to start without a callback, so OGGopen installs this one that does nothing.
int32_t OGGnullCallback(int32_t, int32_t, void*) { return 0; }

int OGGinit() {
    TRACE("OGGinit");
    // OGSpoolReset only nulls the pool's pointers and deletes nothing, so it is skipped once the
    // table has its init result.
    if (!OGGmodule.initResult) OGGmodule.initResult = OGSpoolReset();
    OGGmodule.destroy = OGSpoolDelete;
    OGGmodule.destroyAll = OGSpoolDeleteAll;
    OGGmodule.create = OGSpoolCreate;
    OGGmaster = OGGmodule.create();
    if (!OGGmaster) {
        OGGmodule.destroyAll();
        // With the table empty again moduleUp is false, and OGGopen refuses every channel.
        OGGmodule = OGGmoduleTable{};
        return 0;
    }
    for (int ch = 0; ch < 32; ch++) {
        OGGstreams[ch] = nullptr;
        OGGoutputs[ch] = nullptr;
    }
    tellMaster();
    OGGmaster->SetMaskMode1(0);
    OGGmaster->SetMaskWord1(0);
    OGGmaster->SetMaskMode2(2);
    DSLreuseHook = wakeOutput;
    PLTaudioSetBarrier(OGGsettle);
    return 1;
}

int OGGshutdown() {
    TRACE("OGGshutdown");
    for (int ch = 0; ch < 32; ch++) dropPair(ch);
    if (OGGmaster && OGGmodule.destroy) OGGmodule.destroy(OGGmaster);
    OGGmaster = nullptr;
    if (OGGmodule.destroyAll) OGGmodule.destroyAll();
    OGGmodule = OGGmoduleTable{};
    DSLreuseHook = nullptr;
    PLTaudioSetBarrier(nullptr);
    return 1;
}

int OGGreinit() {
    TRACE("OGGreinit");
    if (!moduleUp() || !OGGmaster) return 0;
    tellMaster();
    return 1;
}

int OGGfileExists(const char* name) { return OGGmaster && name ? OGGmaster->FileExists(name) : 0; }

int OGGopen(int32_t ch, const char* name) {
    if (!SoundAvailable || !moduleUp() || !validChannel(ch)) return 0;
    dropPair(ch);
    OGGoutputs[ch] = new (std::nothrow) StreamOut();
    OGGstreams[ch] = OGGmodule.create();
    if (!OGGoutputs[ch] || !OGGstreams[ch]) return 0;
    OGGoutputs[ch]->channel = ch;
    OGGstreams[ch]->SetOutput(OGGoutputs[ch]);
    OGGstreams[ch]->SetCallback(OGGnullCallback, nullptr);
    // After a refusal the pair stays but holds no data, so OGGplay returns 0 until the next
    // OGGopen replaces it.
    if (OGGstreams[ch]->Open(name)) return 1;
    DBGprint("Sound Load Error:[%s] %s\n", name ? name : "", OGGstreams[ch]->OpenFailure());
    return 0;
}

int OGGclose(int32_t ch) {
    if (!validChannel(ch)) return 0;
    const bool pair = hasPair(ch);
    dropPair(ch);  // a half-made pair goes too
    return pair;
}

int OGGplay(int32_t ch, const char* name, int32_t loopStart, int32_t loopEnd, int32_t volL, int32_t volR) {
    if (!hasPair(ch)) return 0;
    OggStream* s = OGGstreams[ch];
    StreamOut* out = OGGoutputs[ch];
    // Play starts only from the stopped state, and on a stopped stream the loop calls below apply
    // directly instead of being queued to the thread.
    OGGstop(ch);
    out->SetVolume(0, 0);
    s->SetLoopStart(loopStart);
    // A negative end means the stream's full length. An end before the start is raised to it:
    // start 1000 and end 500 in a longer stream give 1000 and 1000, an empty loop that plays as
    // none.
    s->SetLoopEnd(loopEnd);
    if (!s->Play()) return 0;
    // Mended: the wait for the first chunk is bounded and ends when the stream stops
    // again before it wrote anything (an empty file, a decode error at once). Real time:
    // the decode thread does not run on the engine's clock.
    const auto start = std::chrono::steady_clock::now();
    while (!out->Playing() && s->GetState() != OGS_STOPPED && std::chrono::steady_clock::now() - start < kStartWait)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!out->Playing()) {
        DBGprint("Sound Load Error:[%s] no sound could be decoded\n", name ? name : "");
        return 0;
    }
    out->SetVolume(volL, volR);
    if (DSLChannel* c = DSLgetChannel(out->channel)) STRcopy(c->name, sizeof c->name, name ? name : "");
    return 1;
}

int OGGstop(int32_t ch) {
    if (!hasPair(ch)) return 0;
    return OGGstreams[ch]->Stop();
}

int OGGsetLoop(int32_t ch, int32_t loopStart, int32_t loopEnd) {
    // While the stream plays, each of the two calls blocks until the decode thread has handled it.
    if (!hasPair(ch)) return 0;
    OGGstreams[ch]->SetLoopStart(loopStart);
    OGGstreams[ch]->SetLoopEnd(loopEnd);
    return 1;
}

int OGGsetVolume(int32_t ch, int32_t left, int32_t right) {
    if (!hasPair(ch)) return 0;
    OGGoutputs[ch]->SetVolume(left, right);
    return 1;
}

int32_t OGGgetPosition(int32_t ch) {
    if (!hasPair(ch)) return -1;
    return DSLgetLogicalPos(ch);
}

int OGGdecodeToChannel(int32_t ch) {
    // Needs only the stream, not the output. Returns -1 without one, and 0 when the decode is
    // refused, as while the decode thread runs.
    if (!validChannel(ch) || !OGGstreams[ch]) return -1;
    return OGGstreams[ch]->DecodeToChannel(ch);
}

void OGGsettle() {
    for (int ch = 0; ch < 32; ch++) {
        OggStream* s = OGGstreams[ch];
        if (!s) continue;
        const auto start = std::chrono::steady_clock::now();
        // The limit counts anew for each stream. A stream that is paused or blocked on a full ring
        // is not busy, so it does not hold up the tick.
        while (s->Busy() && std::chrono::steady_clock::now() - start < kSettleWait)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}
