// The sound commands between scripts and the two channel layers: names turned into
// files by the engine's format order, three classes (effects, voices, music) each with
// a format limit and left/right masters, effects and voices as static buffers on the
// 32 channels, one streamed music, and the records that let volumes be re-applied,
// formats be switched at run time and the music be stored in saves.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;

// A sound format code: 0 none, 1 "DA", 2 "MID", 3 "WAV", 4 "ogg". Formats 1 and 2 are
// found and recorded but never played.
using SNDFormat = int32_t;
constexpr int32_t kSndFormats = 5;
constexpr int32_t kSndChannels = 32;

// Stored in saves: exact layout.
struct SNDPlayParams {
    int32_t channel;
    int32_t loopStart;  // sample frames, negative none
    int32_t loopEnd;    // sample frames, negative none
    int32_t volumeL;    // requested percentages, before the masters
    int32_t volumeR;
};
static_assert(sizeof(SNDPlayParams) == 20);
static_assert(offsetof(SNDPlayParams, channel) == 0 && offsetof(SNDPlayParams, loopStart) == 4 &&
              offsetof(SNDPlayParams, loopEnd) == 8 && offsetof(SNDPlayParams, volumeL) == 12 &&
              offsetof(SNDPlayParams, volumeR) == 16);

// The music as saves see it, the first 28 bytes of the state image.
struct CurrentMusicRec {
    uint32_t fileId;  // registry key of the music's name (id + 1), 0 none
    SNDFormat format;
    SNDPlayParams params;
};
static_assert(sizeof(CurrentMusicRec) == 28);
static_assert(offsetof(CurrentMusicRec, fileId) == 0 && offsetof(CurrentMusicRec, format) == 4 &&
              offsetof(CurrentMusicRec, params) == 8);
extern CurrentMusicRec CurrentMusic;

// Format limits (default 4) and masters (default 100), run-time only.
extern int32_t voiceLimit, seLimit, bgmLimit;
extern int32_t voiceMasterL, voiceMasterR, seMasterL, seMasterR, bgmMasterL, bgmMasterR;

// Channel records: the path the search last left (its extension that of the format
// used), the format, and one parameter record per format, the channel's format's live.
extern char SNDChannelName[kSndChannels][260];
extern SNDFormat SNDChannelFormat[kSndChannels];
extern SNDPlayParams SNDChannelParams[kSndChannels][kSndFormats];
// The music record; the music's channel is BgmParams[BgmFormat].channel.
extern char BgmName[260];
extern SNDFormat BgmFormat;
extern SNDPlayParams BgmParams[kSndFormats];

// The file search: path (cap bytes) receives the file found, the result is its format;
// 0 when nothing is found under the class's limit.
SNDFormat SNDsearch(const char* name, int32_t limit, char* path, size_t cap);
// Sounds whose file name begins with "SE" are effects, every other channel sound a voice.
bool SNDisEffect(const char* name);
// The key of the registry entry that names a resolved path (compared without its
// extension); 0 none.
uint32_t SNDmusicKey(const char* path);

SNDFormat SNDplayChannel(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                         int32_t volR);
SNDFormat SNDloadChannel(const char* name, int32_t ch);
SNDFormat SNDplayLoaded(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                        int32_t volR);
SNDFormat SNDstopChannel(int32_t ch);
int32_t SNDsetChannelVolume(int32_t ch, int32_t l, int32_t r, int32_t mode);
int32_t SNDisVoiceBusy(int32_t index);
int32_t SNDchannelPlays(int32_t ch);  // 1 while the channel layer says the channel plays

SNDFormat SNDloadBgm(const char* name, int32_t ch);
SNDFormat SNDplayLoadedBgm(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                           int32_t volR);
SNDFormat SNDplayBgm(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL, int32_t volR);
// Records a music as the music player would, without playing it: the format found, 0 none.
SNDFormat PAGEsetMusic(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                       int32_t volR);
SNDFormat SNDstopBgm(int32_t ignored = 0);
int32_t SNDsetBgmVolume(int32_t ch, int32_t l, int32_t r, int32_t mode);
int32_t SNDbgmChannel();  // the music's channel

int32_t SNDsetSeMaster(int32_t l, int32_t r);
int32_t SNDsetVoiceMaster(int32_t l, int32_t r);
int32_t SNDsetBgmMaster(int32_t l, int32_t r);
void SNDsetFormats(int32_t mode, int32_t ignored, int32_t* voice, int32_t* se, int32_t* bgm);

void SndInit(VmToken* t);
void Config(VmToken* t);
void PcmPlay(VmToken* t);
void PcmLoad(VmToken* t);
void PcmLPlay(VmToken* t);
void PcmStop(VmToken* t);
void PcmVol(VmToken* t);
void PcmGetPos(VmToken* t);
void MLoad(VmToken* t);
void MLPlay(VmToken* t);
void MPlay(VmToken* t);
void MStop(VmToken* t);
void MVol(VmToken* t);
void MGetPos(VmToken* t);
void SeMVol(VmToken* t);
void VoiceMVol(VmToken* t);
void BgmMVol(VmToken* t);

void SNDresetCommands();
