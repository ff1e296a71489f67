/*
 * Turns script sound commands into playing effects, voices and music, and keeps the records of
 * what each channel and the music are doing. A command reads its arguments, stops there if
 * VMreplayGuard answers true, and then calls a public function; for plays and loads that function
 * searches for the file, scales the volumes by the class master and runs one shared cascade that
 * opens, decodes or plays it, falling to lower formats on failure. The outcome is then written to
 * the channel or music record, and later volume, stop, position and format commands work from
 * those records. The cascade's stop wipes the old record, so recording must come after it. Music
 * is one record whatever channel it uses, and is mirrored in CurrentMusic for the saves.
 */
#include "sound/sndcmd.h"
#include "base/appstate.h"
#include "base/checked.h"
#include "base/trace.h"
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/path.h"
#include "files/registry.h"
#include "script/debug.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/movie.h"
#include "sound/voice.h"

#include <algorithm>
#include <cstring>

// Kept in step with the Bgm records below. A fileId of 0 means no music to save, and later volume
// or format changes then leave this record alone.
CurrentMusicRec CurrentMusic;
// The highest format number a class may use: 4 Ogg, 3 WAV, 2 MID, 1 DA. Limit 3 makes the search
// skip the ogg candidate. Limit 0 lets the search try them all, but no step of the cascade then
// runs.
int32_t voiceLimit = 4, seLimit = 4, bgmLimit = 4;
// Percentages multiplied into the requested volume at output. The records hold the volume before
// this scaling, so a new master can be applied later without losing the script's own value.
int32_t voiceMasterL = 100, voiceMasterR = 100, seMasterL = 100, seMasterR = 100, bgmMasterL = 100,
        bgmMasterR = 100;
// An empty name marks a channel with no recorded sound; a change of master passes over it.
char SNDChannelName[kSndChannels][260];
SNDFormat SNDChannelFormat[kSndChannels];
// One slot per format for each channel. The slot in use is the one SNDChannelFormat names, so the
// format has to be read before its parameters.
SNDPlayParams SNDChannelParams[kSndChannels][kSndFormats];
char BgmName[260];
SNDFormat BgmFormat;
SNDPlayParams BgmParams[kSndFormats];

namespace {

// The looping effect the scripts keep: its name in register 40 (which ends where
// variable 45 begins), its channel, loop points and volumes in variables 45-49.
constexpr int32_t kLoopSeRegister = 40;
constexpr int32_t kLoopSeVars = 45;
// Registers 40 to 44 at 4 bytes each: 4 * (45 - 40) = 20 bytes for the name.
constexpr size_t kLoopSeNameBytes = 4 * (kLoopSeVars - kLoopSeRegister);

bool validCh(int32_t ch) { return ch >= 0 && ch < kSndChannels; }
// Keeps a recorded format usable as an array index: a value outside the table falls to slot 0, the
// slot of "nothing playing".
int32_t fmtIndex(SNDFormat f) { return f >= 0 && f < kSndFormats ? f : 0; }

int32_t sat(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
// master x request / 100 in 64 bits: large requests saturate instead of wrapping.
int32_t effective(int32_t master, int32_t request) { return sat((int64_t)master * request / 100); }

// Pointers to the globals, not copies, so one lookup by name serves the limit and both masters.
struct SoundClass {
    int32_t* limit;
    int32_t* masterL;
    int32_t* masterR;
};
// A name that is not an effect is a voice, an empty one included. Music never gets its limit here.
SoundClass classOf(const char* name) {
    if (SNDisEffect(name)) return {&seLimit, &seMasterL, &seMasterR};
    return {&voiceLimit, &voiceMasterL, &voiceMasterR};
}

SNDFormat formatOfExt(const char* path) {
    const char* e = FILEext(path);
    if (FILEcompareNames(e, "ogg") == 0) return 4;
    if (FILEcompareNames(e, "WAV") == 0) return 3;
    if (FILEcompareNames(e, "MID") == 0) return 2;
    if (FILEcompareNames(e, "DA") == 0) return 1;
    return 0;
}

// Puts ext in place of the path's extension (after its dot); false, with the path
// unchanged, when it does not fit.
bool setExt(char* path, size_t cap, const char* ext) {
    char* at = FILEext(path);
    const size_t pos = (size_t)(at - path), n = std::strlen(ext);
    // The terminator needs room too: "a.ogg" has pos 2 and n 3, so a buffer of 6 bytes passes and
    // one of 5 is refused.
    if (pos + n >= cap) return false;
    std::memcpy(at, ext, n + 1);
    return true;
}

// Step 2 of the search over one base path: each candidate extension the limit allows.
bool tryCandidates(char* path, size_t cap, int32_t limit) {
    char* at = FILEext(path);
    // A name without a dot gets one, so that setExt has a place to write behind: "theme" becomes
    // "theme." and then "theme.ogg". A name already ending in a dot is left as it is, and the test
    // against path keeps at[-1] from reading before the buffer.
    if (!*at && (at == path || at[-1] != '.')) {
        const size_t pos = (size_t)(at - path);
        if (pos + 1 >= cap) return false;
        path[pos] = '.';
        path[pos + 1] = 0;
    }
    auto allows = [&](int32_t f) { return limit == 0 || limit >= f; };
    if (allows(4) && setExt(path, cap, "ogg") && OGGfileExists(path)) return true;
    if (allows(3) && setExt(path, cap, "WAV") && FPKexists(path)) return true;
    if (allows(2) && setExt(path, cap, "MID") && FPKexists(path)) return true;
    // "DA" is put in place untested, and so never found.
    if (allows(1)) setExt(path, cap, "DA");
    // The path now carries the last extension tried, so a caller that searches on must build it
    // again from the name.
    return false;
}

// A loaded static buffer's length and loop points, before it plays.
void setStaticLoop(int32_t ch, int32_t loopStart, int32_t loopEnd) {
    DSLChannel* c = DSLgetChannel(ch);
    if (!c) return;
    // Length in sample frames: 176400 bytes at 4 bytes a frame give 44100. A zero blockAlign gives
    // length 0 instead of a division by zero.
    c->totalSamples = c->format.blockAlign ? (int32_t)(c->pcmBytes / c->format.blockAlign) : 0;
    c->streamLoopStart = c->streamLoopEnd = -1;
    c->loopStart = loopStart;
    c->loopEnd = loopEnd;
}

// The volume and pan of a static channel from effective left and right volumes.
void applyStatic(int32_t ch, int32_t l, int32_t r) {
    // The louder side becomes the volume and the difference the pan: left 100 and right 60 give
    // volume 100 and pan -40.
    DSLsetVolume(ch, std::max(l, r));
    DSLsetPan(ch, sat((int64_t)r - l));
}
bool playStatic(int32_t ch, int32_t l, int32_t r, int32_t loopStart) {
    applyStatic(ch, l, r);
    // A loop start of 0 or more asks for looping, so -1 plays once. The points themselves must
    // already be in the channel, put there by setStaticLoop.
    return DSLplay(ch, loopStart >= 0 ? 1u : 0u) != 0;
}

// Load prepares the sound without starting it, PlayLoaded starts what an earlier load prepared,
// and Play does both.
enum class Mode { Load, PlayLoaded, Play };

// Whether the channel's buffer was loaded from this file. A loaded music plays only its
// own buffer: the original played whatever the channel held (another sound, or a
// stream's ring) when the Ogg music it was asked for could not play.
bool holdsFile(int32_t ch, const char* path) {
    const DSLChannel* c = DSLgetChannel(ch);
    return c && c->buffer && FILEcompareNames(c->name, path) == 0;
}

// Whether the recorded music is this file and its channel still sounds: a finished
// music of the same name starts again.
bool musicSounds(SNDFormat f, const char* path) {
    if (BgmFormat != f || FILEcompareNames(BgmName, path) != 0) return false;
    const int32_t ch = BgmParams[f].channel;
    if (f == 3) return SNDchannelPlays(ch) != 0;
    // A paused stream has a state other than 0 and so counts as sounding: asking for the same
    // music again leaves it paused.
    OggStream* s = validCh(ch) ? OGGstreams[ch] : nullptr;
    return s && s->GetState() != 0;
}

// The Ogg step: an effect or voice is decoded whole into a static buffer (format 3),
// the music streamed (format 4).
bool oggStep(bool music, const char* path, int32_t ch, Mode m, int32_t loopStart, int32_t loopEnd, int32_t l,
             int32_t r) {
    if (music) {
        // A music load only opens the stream. PlayLoaded skips the open and goes straight to
        // OGGplay, relying on the earlier load.
        if (m == Mode::Load) return OGGopen(ch, path);
        if (m == Mode::Play && !OGGopen(ch, path)) return false;
        return OGGplay(ch, path, loopStart, loopEnd, l, r);
    }
    // Here the stream is only a decoder: opened, emptied into the channel's static buffer and
    // closed again whether or not the decoding worked. From then on the sound belongs to the DSL
    // channel.
    const bool opened = OGGopen(ch, path) != 0;
    const bool ok = opened && OGGdecodeToChannel(ch) == 1;
    if (opened && !ok) DBGprint("Sound Load Error:[%s] no sound could be decoded\n", path);
    OGGclose(ch);
    return ok && (m != Mode::Play || playStatic(ch, l, r, loopStart));
}

// The fallback cascade from the format found, each failure handing on to the next
// lower format; the music's also leaves a playing music of the same file as it is.
// The format reached.
SNDFormat cascade(bool music, char* path, size_t cap, int32_t ch, SNDFormat f, int32_t limit, Mode m,
                  int32_t loopStart, int32_t loopEnd, int32_t l, int32_t r) {
    // Stopping also clears the record of the music or channel. That is why musicSounds is asked
    // before it and why the callers record afterwards; path is the caller's own copy and survives.
    auto stop = [&] { music ? (void)SNDstopBgm() : (void)SNDstopChannel(ch); };
    // Only a full play leaves a sounding music alone; a load or a play of loaded music goes
    // through the stop.
    const bool keep = music && m == Mode::Play;
    if (!music && m == Mode::PlayLoaded && f == 4) f = 3;  // the loaded sound is a static buffer
    bool oggFailed = false;  // named already: the WAV tried after it need not be there
    if (limit >= 4 && f == 4) {
        if (keep && musicSounds(4, path)) return 4;
        stop();
        // A decoded effect or voice reports 3 although its path still ends in ogg, because it must
        // be stopped and measured as a static buffer from now on.
        if (oggStep(music, path, ch, m, loopStart, loopEnd, l, r)) return music ? 4 : 3;
        setExt(path, cap, "WAV");
        f = 3;
        oggFailed = true;
    }
    if (limit >= 3 && f == 3) {
        if (keep && musicSounds(3, path)) return 3;
        stop();
        // A loaded effect or voice is played from whatever buffer its channel has, without
        // comparing names; music has to match the file. The other modes load the file here.
        bool ok = m == Mode::PlayLoaded ? !music || holdsFile(ch, path) : DSLloadTable(ch, path, !oggFailed) != 0;
        if (ok && m != Mode::Load) {
            setStaticLoop(ch, loopStart, loopEnd);
            ok = playStatic(ch, l, r, loopStart);
        }
        if (ok) return 3;
        setExt(path, cap, "MID");
        f = 2;
    }
    // Formats 2 and 1 start nothing: they stop the old sound and hand on. With a limit of 2 or
    // more "song.MID" becomes "song.DA", then "song.", and the result is 0.
    if (limit >= 2 && f == 2) {
        stop();
        setExt(path, cap, "DA");
        f = 1;
    }
    if (limit >= 1 && f == 1) {
        stop();
        setExt(path, cap, "");
        f = 0;
    }
    // A format above the limit passes the steps untouched. An effect played by its full .ogg name
    // under limit 3 comes back as 4, with nothing stopped or started.
    return f;
}

void recordChannel(int32_t ch, const char* path, SNDFormat f) {
    STRcopy(SNDChannelName[ch], sizeof SNDChannelName[ch], path);
    SNDChannelFormat[ch] = f;
}

SNDFormat channelSound(const char* name, int32_t ch, Mode m, int32_t loopStart, int32_t loopEnd, int32_t volL,
                       int32_t volR) {
    if (!validCh(ch)) return 0;
    const SoundClass c = classOf(name);
    char path[260];
    SNDFormat f = SNDsearch(name, *c.limit, path, sizeof path);
    // A sound that is not found leaves the channel's present sound and record as they were.
    if (!f) return 0;
    // The scaled volumes go to the output only. The record below takes volL and volR as asked:
    // with master 50 and request 80 the channel plays at 40 and 80 is kept.
    const int32_t l = effective(*c.masterL, volL), r = effective(*c.masterR, volR);
    f = cascade(false, path, sizeof path, ch, f, *c.limit, m, loopStart, loopEnd, l, r);
    recordChannel(ch, path, f);
    if (m == Mode::Load) SNDChannelParams[ch][f].channel = ch;
    else SNDChannelParams[ch][f] = SNDPlayParams{ch, loopStart, loopEnd, volL, volR};
    return f;
}

// The music record and the saves' CurrentMusic take the found path, format and parameters
// (a load keeps the parameters but for the channel).
void recordMusic(const char* path, SNDFormat f, Mode m, const SNDPlayParams& p) {
    STRcopy(BgmName, sizeof BgmName, path);
    BgmFormat = f;
    if (m == Mode::Load) BgmParams[f].channel = p.channel;
    else BgmParams[f] = p;
    const uint32_t key = SNDmusicKey(path);
    // Music without a key still plays and stays in BgmName, but the saves then carry no music.
    if (!key) {
        CurrentMusic = CurrentMusicRec{};
    } else if (m == Mode::Load) {
        CurrentMusic.fileId = key;
        CurrentMusic.params.channel = p.channel;
        CurrentMusic.format = f;
    } else {
        CurrentMusic = CurrentMusicRec{key, f, p};
    }
}

SNDFormat musicSound(const char* name, int32_t ch, Mode m, int32_t loopStart, int32_t loopEnd, int32_t volL,
                     int32_t volR) {
    if (!validCh(ch)) return 0;
    char path[260];
    SNDFormat f = SNDsearch(name, bgmLimit, path, sizeof path);
    if (!f) return 0;
    const int32_t l = effective(bgmMasterL, volL), r = effective(bgmMasterR, volR);
    // The cascade stops the previous music on the channel its own record names, which may differ
    // from ch. When the search above finds nothing, that music plays on.
    f = cascade(true, path, sizeof path, ch, f, bgmLimit, m, loopStart, loopEnd, l, r);
    recordMusic(path, f, m, SNDPlayParams{ch, loopStart, loopEnd, volL, volR});
    return f;
}

// The stop of a sound by the extension of its name (the effect and music switches).
void stopByExt(const char* name, int32_t oggCh, int32_t wavCh) {
    // Two channels are taken because the music keeps separate Ogg and WAV slots, each with its own
    // channel. A name ending in another extension stops nothing.
    const SNDFormat f = formatOfExt(name);
    if (f == 4 && validCh(oggCh)) OGGstop(oggCh);
    else if (f == 3 && validCh(wavCh)) DSLstop(wavCh);
}

// The music under a new limit: searched again from the highest format the limit
// allows and played from its live parameters.
void switchMusic() {
    if (!BgmName[0]) return;  // no music recorded: nothing to switch
    stopByExt(BgmName, BgmParams[4].channel, BgmParams[3].channel);
    // The live parameters go with the music into its new format, and the format reached
    // is recorded; the original played from the new format's empty record.
    const SNDPlayParams live = BgmParams[fmtIndex(BgmFormat)];
    char path[260];
    STRcopy(path, sizeof path, BgmName);
    const int32_t limit = bgmLimit;
    bool oggThere = false, wavThere = false;
    // setExt rewrites path even when the file is then not there, so the WAV test starts from the
    // same stem with its extension replaced.
    if (limit >= 4 && setExt(path, sizeof path, "ogg")) oggThere = OGGfileExists(path) != 0;
    if (!oggThere && limit >= 3 && setExt(path, sizeof path, "WAV")) wavThere = FPKexists(path) != 0;
    if (!oggThere && !wavThere && limit >= 3) DBGprint("Sound Load Error:[%s]\n", BgmName);
    const int32_t ch = live.channel;
    const int32_t l = effective(bgmMasterL, live.volumeL), r = effective(bgmMasterR, live.volumeR);
    SNDFormat reached = 0;
    // An Ogg file that exists but does not open or play sets wavThere anew, which gives the block
    // below its turn.
    if (oggThere && validCh(ch)) {
        if (OGGopen(ch, path) && OGGplay(ch, path, live.loopStart, live.loopEnd, l, r)) reached = 4;
        else wavThere = setExt(path, sizeof path, "WAV") && FPKexists(path);
    }
    if (!reached && wavThere && validCh(ch)) {
        if (DSLloadTable(ch, path)) {
            setStaticLoop(ch, live.loopStart, live.loopEnd);
            // The 0 asks for looping whatever the live loop start is; the live points were set
            // just before.
            if (playStatic(ch, l, r, 0)) reached = 3;
        }
    }
    // Silenced music keeps its stem and dot, such as "theme.", so a later, higher limit can turn
    // it back into "theme.ogg" and start it again.
    if (!reached) setExt(path, sizeof path, "");
    STRcopy(BgmName, sizeof BgmName, path);
    BgmFormat = reached;
    // Also done for format 0: the next switch reads its live parameters from slot 0 and so still
    // knows channel, loop and volumes.
    BgmParams[reached] = live;
    if (CurrentMusic.fileId) CurrentMusic.format = reached;
}

// The looping effect of variables 40-49 under a new effect limit.
void switchLoopingEffect() {
    char name[kLoopSeNameBytes];
    VMregisterText(kLoopSeRegister, name, sizeof name);
    // In order: channel, loop start, loop end, left volume, right volume.
    const int32_t* v = &GlobalVars[kLoopSeVars];
    // A name kept without its extension is stopped by the channel's record; the
    // original stopped nothing then, and a silenced effect class went on looping.
    if (formatOfExt(name) >= 3) stopByExt(name, v[0], v[0]);
    else SNDstopChannel(v[0]);
    // seLimit already holds the new value here. At 0 the effect stays stopped; otherwise it starts
    // afresh, and the search picks a format the new limit admits.
    if (seLimit != 0) SNDplayChannel(name, v[0], v[1], v[2], v[3], v[4]);
}

void setClassMaster(bool effects) {
    const int32_t bgmCh = SNDbgmChannel();
    for (int32_t ch = 0; ch < kSndChannels; ch++) {
        // The music's channel is left out, since it answers to the music master.
        if (!SNDChannelName[ch][0] || ch == bgmCh || SNDisEffect(SNDChannelName[ch]) != effects) continue;
        // Mode 1 takes 100 percent of the recorded volume and stores nothing. With 80 recorded and
        // a new master of 50 the channel goes to 40, and the record stays 80.
        SNDsetChannelVolume(ch, 100, 100, 1);
    }
}

void readInts(VmToken*& t, int32_t* out, int32_t count) {
    for (int32_t i = 0; i < count; i++) t = VMargInt(t, &out[i]);
}

// The arguments ch, name, loopStart, loopEnd, volL, volR shared by the play commands.
struct PlayArgs {
    // A channel still at -1 fails validCh, and the play or load then does nothing.
    int32_t ch = -1;
    char name[260] = "";
    int32_t loopStart = -1, loopEnd = -1, volL = 100, volR = 100;
};
PlayArgs readPlay(VmToken* t) {
    PlayArgs a;
    // The innermost call runs first, so the nesting here and below fixes the argument order:
    // channel, name, loop start, loop end, left, right.
    t = VMargStr(VMargInt(t, &a.ch), a.name);
    VMargInt(VMargInt(VMargInt(VMargInt(t, &a.loopStart), &a.loopEnd), &a.volL), &a.volR);
    return a;
}

void writePosition(SNDFormat f, int32_t ch, int32_t var) {
    if (var < 0 || !validCh(ch)) return;
    // Format 0 writes -1 for "no sound". Formats 1 and 2 leave the variable unchanged.
    if (f == 0) VARset(var, -1);
    else if (f == 3) VARset(var, DSLgetPlayPos(ch));
    else if (f == 4) VARset(var, OGGgetPosition(ch));
}

}  // namespace

// ------------------------------------------------------------------ search
bool SNDisEffect(const char* name) {
    // Only the first two letters of the file name count, in either case: "Sound\SE01" is an
    // effect, and so would be "second".
    const char* f = FILEname(name ? name : "");
    return (f[0] == 'S' || f[0] == 's') && (f[1] == 'E' || f[1] == 'e');
}

SNDFormat SNDsearch(const char* name, int32_t limit, char* path, size_t cap) {
    if (!path || cap == 0) return 0;
    // Cleared first, and again on failure, so a result of 0 comes with an empty path.
    path[0] = 0;
    if (!name) name = "";
    // A name too long for the path buffer is found nowhere rather than cut.
    const size_t n = std::strlen(name);
    bool found = false;
    if (n < cap) {
        std::memcpy(path, name, n + 1);
        // The name exactly as given comes first and is not held to the limit; only the candidate
        // extensions are.
        found = (name[0] && FPKexists(path)) || tryCandidates(path, cap, limit);
    }
    static const char kFolder[] = "Sound\\";
    // The prefix is 6 characters, so a 260-byte buffer admits names of up to 253. The path is
    // built anew because the first attempt may have changed it.
    if (!found && n + sizeof kFolder - 1 < cap) {
        std::memcpy(path, kFolder, sizeof kFolder - 1);
        std::memcpy(path + sizeof kFolder - 1, name, n + 1);
        // In the folder the given extension is not tested by itself: "x.WAV" is tried as "x.ogg"
        // first when the limit allows.
        found = tryCandidates(path, cap, limit);
    }
    if (!found) {
        if (name[0]) DBGprint("Sound Load Error:[%s]\n", name);
        path[0] = 0;
        return 0;
    }
    const SNDFormat f = formatOfExt(path);
    // A file found under an extension that is none of the four counts as not found, though without
    // the debug message.
    if (!f) path[0] = 0;
    return f;
}

uint32_t SNDmusicKey(const char* path) { return (uint32_t)PAGEfileIdByPath(path); }

// ------------------------------------------------------------------ channels
SNDFormat SNDplayChannel(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                         int32_t volR) {
    return channelSound(name, ch, Mode::Play, loopStart, loopEnd, volL, volR);
}

SNDFormat SNDloadChannel(const char* name, int32_t ch) {
    TRACE("SNDloadChannel");
    return channelSound(name, ch, Mode::Load, -1, -1, 100, 100);
}

SNDFormat SNDplayLoaded(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                        int32_t volR) {
    return channelSound(name, ch, Mode::PlayLoaded, loopStart, loopEnd, volL, volR);
}

SNDFormat SNDstopChannel(int32_t ch) {
    if (!validCh(ch)) return 0;
    // Read before the record is cleared, since it decides both which player is stopped and which
    // parameter slot is reset.
    SNDFormat f = SNDChannelFormat[ch];
    if (f == 4) OGGstop(ch);
    else if (f == 3) DSLstop(ch);
    else f = 0;
    SNDChannelName[ch][0] = 0;
    SNDChannelFormat[ch] = 0;
    SNDChannelParams[ch][f] = SNDPlayParams{};
    return f;
}

int32_t SNDsetChannelVolume(int32_t ch, int32_t l, int32_t r, int32_t mode) {
    if (!validCh(ch)) return 0;
    int32_t mL, mR;
    // The music's channel takes the music master; others take the master their recorded name calls
    // for.
    if (ch == SNDbgmChannel()) {
        mL = bgmMasterL, mR = bgmMasterR;
    } else {
        const SoundClass c = classOf(SNDChannelName[ch]);
        mL = *c.masterL, mR = *c.masterR;
    }
    const SNDFormat f = fmtIndex(SNDChannelFormat[ch]);
    SNDPlayParams& p = SNDChannelParams[ch][f];
    // The low four bits equal to 1 make l and r percentages of the recorded volume, and a negative
    // mode stores the result. So -1 (low bits 15) sets and stores plain values, while -15 (low
    // bits 1) scales and stores: 50 percent applied twice takes 80 to 40 and then 20.
    if ((mode & 15) == 1) {
        l = effective(p.volumeL, l);
        r = effective(p.volumeR, r);
    }
    const int32_t el = effective(mL, l), er = effective(mR, r);
    if (f == 3) applyStatic(ch, el, er);
    else if (f == 4) OGGsetVolume(ch, el, er);
    // Stored before master scaling, so the master is not counted twice on the next call.
    if (mode < 0) {
        p.volumeL = l;
        p.volumeR = r;
    }
    return 1;
}

int32_t SNDchannelPlays(int32_t ch) {
    if (!validCh(ch)) return 0;
    uint32_t status = 0;
    return DSLgetStatus(ch, &status) && (status & kDSLplaying) ? 1 : 0;
}

int32_t SNDisVoiceBusy(int32_t index) {
    // One of two bits in the wait word applies, chosen by PageReadState. When it is clear nothing
    // counts as busy, even if a channel plays.
    const uint32_t waitBit = PageReadState ? 2u : 1u;
    if (!(SEKWaitWord & waitBit)) return 0;
    if (index >= kVoiceSlots) return 0;
    for (int32_t i = 0; i < kVoiceSlots; i++) {
        // A negative index asks about the slots together: one that plays is enough.
        if (index >= 0 && i != index) continue;
        if (SNDchannelPlays(SEKWaitChannels[i])) return 1;
    }
    return 0;
}

// ------------------------------------------------------------------ music
int32_t SNDbgmChannel() { return BgmParams[fmtIndex(BgmFormat)].channel; }

SNDFormat SNDloadBgm(const char* name, int32_t ch) { return musicSound(name, ch, Mode::Load, -1, -1, 100, 100); }

SNDFormat SNDplayLoadedBgm(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                           int32_t volR) {
    return musicSound(name, ch, Mode::PlayLoaded, loopStart, loopEnd, volL, volR);
}

SNDFormat SNDplayBgm(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL, int32_t volR) {
    if (!name) return 0;
    return musicSound(name, ch, Mode::Play, loopStart, loopEnd, volL, volR);
}

// Records music as if it played, with the format the search found, but opens, starts and stops
// nothing.
SNDFormat PAGEsetMusic(const char* name, int32_t ch, int32_t loopStart, int32_t loopEnd, int32_t volL,
                       int32_t volR) {
    if (!name || !name[0] || !validCh(ch)) return 0;
    char path[260];
    const SNDFormat f = SNDsearch(name, bgmLimit, path, sizeof path);
    if (!f) return 0;
    recordMusic(path, f, Mode::Play, SNDPlayParams{ch, loopStart, loopEnd, volL, volR});
    return f;
}

SNDFormat SNDstopBgm(int32_t) {
    // The format comes from the name's extension, so it and the channels must be read before the
    // name and slots are cleared below.
    const SNDFormat f = formatOfExt(BgmName);
    stopByExt(BgmName, BgmParams[4].channel, BgmParams[3].channel);
    BgmName[0] = 0;
    BgmFormat = 0;
    BgmParams[f] = SNDPlayParams{};
    CurrentMusic = CurrentMusicRec{};
    return f;
}

int32_t SNDsetBgmVolume(int32_t ch, int32_t l, int32_t r, int32_t mode) {
    int32_t mL = bgmMasterL, mR = bgmMasterR;
    // The channel passed in only chooses the master. The volume itself goes to the channel in the
    // music record.
    if (ch != SNDbgmChannel()) {
        const SoundClass c = classOf(BgmName);
        mL = *c.masterL, mR = *c.masterR;
    }
    const SNDFormat f = fmtIndex(BgmFormat);
    SNDPlayParams& p = BgmParams[f];
    if ((mode & 15) == 1) {
        l = effective(p.volumeL, l);
        r = effective(p.volumeR, r);
    }
    const int32_t el = effective(mL, l), er = effective(mR, r);
    if (f == 3 && validCh(BgmParams[3].channel)) applyStatic(BgmParams[3].channel, el, er);
    else if (f == 4 && validCh(BgmParams[4].channel)) OGGsetVolume(BgmParams[4].channel, el, er);
    if (mode < 0) {
        p.volumeL = l;
        p.volumeR = r;
        // The saved music follows a stored volume, so a save made afterwards has the new one.
        if (CurrentMusic.fileId) {
            CurrentMusic.params.volumeL = l;
            CurrentMusic.params.volumeR = r;
        }
    }
    return 1;
}

// ------------------------------------------------------------------ masters and limits
int32_t SNDsetSeMaster(int32_t l, int32_t r) {
    // Set before the call, which reads the masters back through classOf for each channel.
    seMasterL = l, seMasterR = r;
    setClassMaster(true);
    return 1;
}

int32_t SNDsetVoiceMaster(int32_t l, int32_t r) {
    voiceMasterL = l, voiceMasterR = r;
    setClassMaster(false);
    return 1;
}

int32_t SNDsetBgmMaster(int32_t l, int32_t r) {
    bgmMasterL = l, bgmMasterR = r;
    // With no music recorded the new master is just kept, and the next play uses it.
    if (BgmName[0]) SNDsetBgmVolume(SNDbgmChannel(), 100, 100, 1);
    return 1;
}

void SNDsetFormats(int32_t mode, int32_t, int32_t* voice, int32_t* se, int32_t* bgm) {
    if (!voice || !se || !bgm) return;
    // Mode 0 only reports the limits through the pointers.
    if (mode == 0) {
        *voice = voiceLimit, *se = seLimit, *bgm = bgmLimit;
        return;
    }
    int32_t oldSe = seLimit, oldBgm = bgmLimit;
    // Mode 2 sets the old values to -1, so a limit of 0 to 4 counts as changed and both the
    // looping effect and the music are restarted. Mode 3 makes the old music limit equal the new
    // one, so the music is not touched until something else starts or switches it.
    if (mode == 2) {
        oldSe = oldBgm = -1;
    } else if (mode == 3) {
        bgmLimit = *bgm;
        oldBgm = bgmLimit;
    }
    // The limits must be in place before the switches, which read the globals. A new voice limit
    // restarts nothing and counts from the next voice on.
    voiceLimit = *voice, seLimit = *se, bgmLimit = *bgm;
    if (seLimit != oldSe) switchLoopingEffect();
    if (bgmLimit != oldBgm) switchMusic();
}

// ------------------------------------------------------------------ commands
void SndInit(VmToken*) {
    if (VMreplayGuard()) return;
    // Taken down in the reverse order of the start below, so that movies and streams end before
    // the device they play through goes.
    MOVreset();
    OGGshutdown();
    DSLrelease();
    SoundAvailable = 0;
    // Without a device SoundAvailable stays 0, but the Ogg and movie parts are still initialised.
    if (DSLcreate(AppState.mainWindow, 0x800)) SoundAvailable = 1;
    OGGinit();
    MOVinit();
}

void Config(VmToken* t) {
    int32_t a[5] = {0, -1, -1, -1, -1};
    readInts(t, a, 5);
    if (VMreplayGuard()) return;
    // Variables outside the table leave their class's limit as it is.
    int32_t limits[3] = {voiceLimit, seLimit, bgmLimit};
    for (int32_t i = 0; i < 3; i++)
        if (VARvalid(a[2 + i])) limits[i] = GlobalVars[a[2 + i]];
    // The array serves both ways: new limits go in, and in mode 0 the current ones come back and
    // are written to the script's variables.
    SNDsetFormats(a[0], a[1], &limits[0], &limits[1], &limits[2]);
    if (a[0] == 0)
        for (int32_t i = 0; i < 3; i++) VARset(a[2 + i], limits[i]);
}

void PcmPlay(VmToken* t) {
    const PlayArgs a = readPlay(t);
    if (VMreplayGuard()) return;
    SNDplayChannel(a.name, a.ch, a.loopStart, a.loopEnd, a.volL, a.volR);
}

void PcmLoad(VmToken* t) {
    const PlayArgs a = readPlay(t);
    if (VMreplayGuard()) return;
    // Loop points and volumes are read along with the rest but not used by a load; the later play
    // gives them.
    SNDloadChannel(a.name, a.ch);
}

void PcmLPlay(VmToken* t) {
    const PlayArgs a = readPlay(t);
    if (VMreplayGuard()) return;
    SNDplayLoaded(a.name, a.ch, a.loopStart, a.loopEnd, a.volL, a.volR);
}

void PcmStop(VmToken* t) {
    int32_t ch = 0;
    VMargInt(t, &ch);
    if (VMreplayGuard()) return;
    if (ch >= 0) {
        SNDstopChannel(ch);
        return;
    }
    // -1 stops all channels, and lower numbers spare one: -2 spares channel 0 and -5 spares
    // channel 3. A spared value of -1 matches no channel.
    const int64_t spared = ch == -1 ? -1 : -2 - (int64_t)ch;
    // Taken before the loop, because stopping the music resets the record this comes from.
    const int32_t bgmCh = SNDbgmChannel();
    for (int32_t c = 0; c < kSndChannels; c++) {
        if (c == spared) continue;
        // Music needs its own stop: SNDstopChannel would leave BgmName and CurrentMusic standing.
        if (c == bgmCh && BgmFormat >= 1) SNDstopBgm();
        else SNDstopChannel(c);
    }
}

void PcmVol(VmToken* t) {
    int32_t a[4] = {-1, 100, 100, 0};
    readInts(t, a, 4);
    if (VMreplayGuard()) return;
    SNDsetChannelVolume(a[0], a[1], a[2], a[3]);
}

void PcmGetPos(VmToken* t) {
    int32_t ch = -1, var = -1;
    VMargInt(VMargInt(t, &ch), &var);
    // The channel is checked here already, since it indexes SNDChannelFormat on the next line.
    if (VMreplayGuard() || !validCh(ch)) return;
    writePosition(SNDChannelFormat[ch], ch, var);
}

void MLoad(VmToken* t) {
    int32_t ch = -1, loopStart = -2, loopEnd = -2;
    char name[260] = "";
    VMargInt(VMargInt(VMargStr(VMargInt(t, &ch), name), &loopStart), &loopEnd);
    if (VMreplayGuard()) return;
    SNDloadBgm(name, ch);
    // SNDloadBgm takes no loop points, so they are handed to the stream afterwards. A static
    // buffer gets its own when it is played.
    if (BgmFormat == 4) OGGsetLoop(ch, loopStart, loopEnd);
}

void MLPlay(VmToken* t) {
    const PlayArgs a = readPlay(t);
    if (VMreplayGuard()) return;
    SNDplayLoadedBgm(a.name, a.ch, a.loopStart, a.loopEnd, a.volL, a.volR);
}

void MPlay(VmToken* t) {
    const PlayArgs a = readPlay(t);
    if (VMreplayGuard()) return;
    SNDplayBgm(a.name, a.ch, a.loopStart, a.loopEnd, a.volL, a.volR);
}

void MStop(VmToken* t) {
    int32_t x = 0;
    VMargInt(t, &x);
    if (VMreplayGuard()) return;
    SNDstopBgm(x);
}

void MVol(VmToken* t) {
    int32_t a[4] = {-1, 100, 100, 0};
    readInts(t, a, 4);
    if (VMreplayGuard()) return;
    SNDsetBgmVolume(a[0], a[1], a[2], a[3]);
}

void MGetPos(VmToken* t) {
    int32_t ch = -1, var = -1;
    VMargInt(VMargInt(t, &ch), &var);
    if (VMreplayGuard()) return;
    // The format is the music's, while the channel is the one the script names.
    writePosition(BgmFormat, ch, var);
}

void SeMVol(VmToken* t) {
    int32_t l = 100, r = 100;
    VMargInt(VMargInt(t, &l), &r);
    if (VMreplayGuard()) return;
    SNDsetSeMaster(l, r);
}

void VoiceMVol(VmToken* t) {
    int32_t l = 100, r = 100;
    VMargInt(VMargInt(t, &l), &r);
    if (VMreplayGuard()) return;
    SNDsetVoiceMaster(l, r);
}

void BgmMVol(VmToken* t) {
    int32_t l = 100, r = 100;
    VMargInt(VMargInt(t, &l), &r);
    if (VMreplayGuard()) return;
    SNDsetBgmMaster(l, r);
}

// Resets settings and records only; no sound is stopped, and afterwards the stop functions no
// longer find what was playing.
void SNDresetCommands() {
    CurrentMusic = CurrentMusicRec{};
    voiceLimit = seLimit = bgmLimit = 4;
    voiceMasterL = voiceMasterR = seMasterL = seMasterR = bgmMasterL = bgmMasterR = 100;
    std::memset(SNDChannelName, 0, sizeof SNDChannelName);
    std::memset(SNDChannelFormat, 0, sizeof SNDChannelFormat);
    std::memset(SNDChannelParams, 0, sizeof SNDChannelParams);
    std::memset(BgmName, 0, sizeof BgmName);
    BgmFormat = 0;
    std::memset(BgmParams, 0, sizeof BgmParams);
}
