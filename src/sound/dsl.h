// The sound channel layer: 32 numbered channels, each holding one mixer voice (a static
// buffer filled from a WAV file or a whole decoded Ogg file, or the ring of a streaming
// output) and the bookkeeping the commands above report. Everything above addresses
// sound by channel number through here. Volumes and pans are percentages here; the
// mixer takes hundredths of a decibel.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/platform.h"

constexpr int kDSLchannels = 32;

// WAVEFORMATEX with the WAVEFORMATEXTENSIBLE tail (40 bytes).
struct WaveFormat {
    uint16_t formatTag;       // 0: 1 PCM, 0xFFFE extensible
    uint16_t channels;        // 2
    uint32_t samplesPerSec;   // 4
    uint32_t avgBytesPerSec;  // 8
    uint16_t blockAlign;      // 12
    uint16_t bitsPerSample;   // 14
    uint16_t cbSize;          // 16: extension bytes that follow
    uint16_t validBits;       // 18
    uint32_t channelMask;     // 20
    uint8_t subFormat[16];    // 24
};
static_assert(sizeof(WaveFormat) == 40);
static_assert(offsetof(WaveFormat, samplesPerSec) == 4);
static_assert(offsetof(WaveFormat, blockAlign) == 12);
static_assert(offsetof(WaveFormat, cbSize) == 16);
static_assert(offsetof(WaveFormat, channelMask) == 20);
static_assert(offsetof(WaveFormat, subFormat) == 24);

constexpr uint16_t kWaveTagPcm = 1;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;
// The PCM sub-format of an extensible format (KSDATAFORMAT_SUBTYPE_PCM).
extern const uint8_t kWavePcmSubFormat[16];

// Channel flag bits.
constexpr uint32_t kDSLplaying = 0x01000000u;  // playing (kept after a one-shot ended until a status query)
constexpr uint32_t kDSLogg = 0x80000000u;      // filled by the Ogg layer (informational)

// One channel (384 bytes). Fields that held pointers hold 32-bit handles. The loop,
// notification and service threads of the original are replaced by the mixer itself,
// so the fields that served them stay zero.
struct DSLChannel {
    char name[260];           // 0: the file last loaded, or the streamed music's name
    uint32_t buffer;          // 260: the mixer voice, 0 none
    uint32_t fileImage;       // 264: unused (the image is held only while parsing)
    uint32_t pcmBytes;        // 268: bytes of PCM, and so of the buffer
    uint32_t flags;           // 272: kDSLplaying, kDSLogg
    uint32_t pcmOffset;       // 276: first PCM byte within the file (data chunk + 8)
    WaveFormat format;        // 280
    int32_t totalSamples;     // 320: the sound's length in frames; positions are taken modulo it when > 0
    int32_t logicalPos;       // 324: logical position in frames (DSLgetLogicalPos)
    int32_t streamLoopStart;  // 328: -1 none
    int32_t streamLoopEnd;    // 332: -1 none
    int32_t lastPlayPos;      // 336: the play cursor at the last position update
    int32_t loopStart;        // 340: static loop start (<= 0: the start)
    int32_t loopEnd;          // 344: static loop end (> 0: loops at DSLplay)
    uint32_t loopSemaphore;   // 348: unused
    uint32_t loopEvent;       // 352: unused
    uint32_t loopNotifyOffset;  // 356: (loopEnd - 1) x block align while a loop is set
    uint32_t loopNotifyEvent;   // 360: unused
    uint32_t loopThread;      // 364: unused
    uint32_t loopThreadId;    // 368: unused
    int32_t loopStop;         // 372: unused
    uint32_t notify;          // 376: unused
    int32_t stopCountdown;    // 380: unused
};
static_assert(sizeof(DSLChannel) == 384);
static_assert(offsetof(DSLChannel, buffer) == 260);
static_assert(offsetof(DSLChannel, fileImage) == 264);
static_assert(offsetof(DSLChannel, pcmBytes) == 268);
static_assert(offsetof(DSLChannel, flags) == 272);
static_assert(offsetof(DSLChannel, pcmOffset) == 276);
static_assert(offsetof(DSLChannel, format) == 280);
static_assert(offsetof(DSLChannel, totalSamples) == 320);
static_assert(offsetof(DSLChannel, logicalPos) == 324);
static_assert(offsetof(DSLChannel, streamLoopStart) == 328);
static_assert(offsetof(DSLChannel, streamLoopEnd) == 332);
static_assert(offsetof(DSLChannel, lastPlayPos) == 336);
static_assert(offsetof(DSLChannel, loopStart) == 340);
static_assert(offsetof(DSLChannel, loopEnd) == 344);
static_assert(offsetof(DSLChannel, loopSemaphore) == 348);
static_assert(offsetof(DSLChannel, loopNotifyOffset) == 356);
static_assert(offsetof(DSLChannel, loopThread) == 364);
static_assert(offsetof(DSLChannel, loopStop) == 372);
static_assert(offsetof(DSLChannel, notify) == 376);
static_assert(offsetof(DSLChannel, stopCountdown) == 380);

extern DSLChannel DSLChannels[kDSLchannels];
extern int32_t SoundAvailable;  // 1 after a successful DSLcreate, 0 after DSLrelease

// The channel record, or null for a number outside 0-31.
DSLChannel* DSLgetChannel(int32_t ch);

// Starts the layer and the output device; formatBit is one of the WAVE_FORMAT_1M08
// (0x1) ... WAVE_FORMAT_96S16 (0x80000) capability bits (0x800: 44.1 kHz stereo 16-bit).
// A null window fails. Restarts a started layer. 1 / 0.
int DSLcreate(PLTwindow window, uint32_t formatBit);
void DSLrelease();  // callable when not started
// Released, and every channel empty and unnamed, as before any start-up.
void DSLreset();
// Rate, channels and bits of a capability bit; false for any other value.
bool DSLformatFromBit(uint32_t formatBit, PLTaudioFormat* out);

// Loads a WAV file (archives and loose files) as the channel's static buffer, after
// stopping and releasing what it had. 1 / 0. A failure is named to the debug printer,
// but for a missing file when reportMissing is false (a fallback after a failure that
// was named already).
int DSLloadTable(int32_t ch, const char* fileName, bool reportMissing = true);
// An empty buffer of pcmBytes bytes in the channel's format, both set by the caller;
// releases what the channel had and clears its name. 1 / 0.
int DSLcreateBuffer(int32_t ch);
// Copies into the buffer at a byte offset, across the wrap of the ring; the bytes
// written, or 0.
uint32_t DSLwriteBuffer(int32_t ch, uint32_t offset, const void* data, uint32_t bytes);
int DSLplay(int32_t ch, uint32_t flags);  // flags bit 0: looping; starts from the current position
int DSLstop(int32_t ch);                  // stops and rewinds; 1 also when not playing
int DSLstopAll();
int DSLreleaseAll();
// Whether the channel plays: sets or clears kDSLplaying; *status (when given) gets the
// bit too. 1 / 0.
int DSLgetStatus(int32_t ch, uint32_t* status);
int32_t DSLgetPlayPos(int32_t ch);  // play cursor in frames, -1 when not playing
int DSLsetVolume(int32_t ch, int32_t percent);  // 0-100 -> -10000..0
int DSLsetPan(int32_t ch, int32_t percent);     // -100..100 -> -10000..10000
// The channel's logical position in frames, brought up to date from the voice (the
// wrap, modulo totalSamples and the stream-loop fold); also stored in logicalPos.
int32_t DSLgetLogicalPos(int32_t ch);

// The fields a streaming output keeps in its channel (taken under the layer's lock, as
// the output writes them from its producer's thread).
int DSLsetTotal(int32_t ch, int32_t frames);
int DSLsetStreamLoop(int32_t ch, int32_t start, int32_t end);
int DSLsetStaticLoop(int32_t ch, int32_t start, int32_t end);

// Changes whenever the channel's buffer is created or released, so that a streaming
// output can tell that its channel was taken over.
uint32_t DSLgeneration(int32_t ch);
// Called (with the layer's lock held) whenever a channel's buffer changes hands.
extern void (*DSLreuseHook)(int32_t ch);
