/*
 * Holds the voice state that script commands fill in, and plays system voices from a table of
 * characters and indexes. Each command reads its arguments into locals and then asks VMreplayGuard
 * whether to go on, so a refused call leaves the tables here untouched. SysVoice defines entries
 * and starts them; SNDplaySysVoice turns a selector into an index and hands that entry's file to
 * SNDplayChannel. Indexes that played are remembered in lastPlayed, partly in entries no
 * definition can reach, so that later calls can repeat them.
 */
#include "sound/voice.h"
#include "base/zero.h"
#include "base/checked.h"
#include "base/trace.h"
#include "files/random.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"

#include <cstring>

char VoiceText1[260];
char VoiceText2[256];
int32_t VoiceTaskCells[kVoiceSlots];
int32_t VoiceFlag[kVoiceChars];
int32_t VoiceFace[kVoiceChars];
char NameTable[kVoiceChars * kNamesPerChar][kNameBytes];
uint32_t SEKWaitWord;
int32_t PageReadState;
int32_t SEKWaitChannels[kVoiceSlots] = {-1, -1, -1, -1};
SysVoiceEntry SysVoices[kSysVoiceChars][kSysVoiceIndexes];

namespace {

constexpr int32_t kSysVoiceChannel = 7;  // the channel the exit voice plays on

bool validChar(int32_t c) { return c >= 0 && c < kVoiceChars; }

// A cleared entry fails here because its character and index are 0. Only the random pick asks
// this: an entry without flag bit 0 can still be played by its index.
bool enabled(const SysVoiceEntry& e) {
    return e.character >= 1 && e.index >= 1 && e.weight > 0 && (e.voiceFlags & 1) && e.file[0];
}

// The weighted pick among the character's enabled entries; 0 when none is enabled.
// The sum is taken in 64 bits: fifteen large weights cannot wrap it.
int32_t pickByWeight(int32_t character) {
    const SysVoiceEntry* row = SysVoices[character];
    uint64_t sum = 0;
    for (int32_t i = 0; i < kSysVoiceIndexes; i++)
        if (enabled(row[i])) sum += (uint32_t)row[i].weight;
    if (sum == 0) return 0;
    // A sum beyond the generator's range draws from its whole range.
    int64_t r = RNDnext(sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)sum);
    // Each weight is taken off the draw until it falls below zero. With weights 30 and 70 at
    // indexes 1 and 2, a draw of 29 gives -1 and picks 1; a draw of 30 gives 0, goes on to -40 -
    // 30 = -70 and picks 2.
    for (int32_t i = 0; i < kSysVoiceIndexes; i++) {
        if (!enabled(row[i])) continue;
        r -= row[i].weight;
        if (r < 0) return i;
    }
    return 0;
}

}  // namespace

const char* VOCname(int32_t entry) {
    if (entry < 0 || entry >= kVoiceChars * kNamesPerChar) return nullptr;
    return NameTable[entry];
}

// This also forgets every lastPlayed, so selectors -2 and -3 yield 0 until another system voice
// has played.
int32_t SNDclearSysVoices() {
    MEMzero(SysVoices, sizeof SysVoices);
    return 0;
}

void SNDdefSysVoice(int32_t character, int32_t index, int32_t weight, int32_t flags, const char* file) {
    // Row 0 and column 0 are refused because SNDplaySysVoice keeps its last indexes there.
    // Defining an entry again replaces its file and weight but leaves its lastPlayed alone.
    if (character <= 0 || character >= kSysVoiceChars || index <= 0 || index >= kSysVoiceIndexes) return;
    SysVoiceEntry& e = SysVoices[character][index];
    e.character = character;
    e.index = index;
    e.weight = weight;
    e.voiceFlags = flags;
    STRcopy(e.file, sizeof e.file, file ? file : "");
}

int32_t SNDplaySysVoice(int32_t ch, int32_t character, int32_t selector) {
    TRACE("SNDplaySysVoice");
    if (character < 1 || character >= kSysVoiceChars) return 0;
    int32_t index;
    if (selector == -1) {
        index = pickByWeight(character);
        if (index == 0) return 0;
    } else if (selector == -2) {
        index = SysVoices[character][0].lastPlayed;
    } else if (selector == -3) {
        // Only the index is shared, the file still comes from the row of the character asked for:
        // after character 5 played index 3, this selector plays entry (9, 3) for character 9.
        index = SysVoices[0][0].lastPlayed;
    } else {
        index = selector;
    }
    if (index < 1 || index >= kSysVoiceIndexes) return 0;
    // The last indexes are stored only after a successful start, so a file that cannot be played
    // leaves the earlier ones in place for a repeat.
    if (SNDplayChannel(SysVoices[character][index].file, ch, -1, -1, 100, 100) == 0) return 0;
    SysVoices[0][0].lastPlayed = index;
    SysVoices[character][0].lastPlayed = index;
    SysVoices[character][index].lastPlayed = index;
    return index;
}

int32_t SNDisSysVoiceBusy(int32_t) {
    TRACE("SNDisSysVoiceBusy");
    return SNDchannelPlays(kSysVoiceChannel);
}

// ------------------------------------------------------------------ commands
void VoiceInit(VmToken* t) {
    char text1[sizeof VoiceText1] = "", text2[sizeof VoiceText2] = "";
    int32_t cells[kVoiceSlots] = {0, 0, 0, 0};
    t = VMargStr(VMargStr(t, text1), text2);
    for (int32_t& c : cells) t = VMargInt(t, &c);
    if (VMreplayGuard()) return;
    STRcopy(VoiceText1, sizeof VoiceText1, text1);
    STRcopy(VoiceText2, sizeof VoiceText2, text2);
    std::memcpy(VoiceTaskCells, cells, sizeof cells);
}

void VoiceChrSet(VmToken* t) {
    int32_t character = -1, flag = 0, face = 0;
    t = VMargInt(VMargInt(VMargInt(t, &character), &flag), &face);
    char names[kNamesPerChar][260] = {};
    for (char* n : names) t = VMargStr(t, n, 260);
    if (VMreplayGuard() || !validChar(character)) return;
    VoiceFlag[character] = flag;
    VoiceFace[character] = face;
    // Each name is cut to 31 bytes by whole characters.
    for (int32_t k = 0; k < kNamesPerChar; k++)
        STRcopy(NameTable[character * kNamesPerChar + k], kNameBytes, names[k]);
}

void VoiceChrGet(VmToken* t) {
    int32_t var = -1, character = -1, what = -1;
    VMargInt(VMargInt(VMargInt(t, &var), &character), &what);
    if (VMreplayGuard() || !validChar(character)) return;
    if (what == 0) {
        VARset(var, VoiceFlag[character]);
    } else if (what == 1) {
        VARset(var, VoiceFace[character]);
    } else if (what >= 16 && what <= 23) {
        // The whole 32-byte entry into eight variables, the text then in register var.
        if (var < 0 || (int64_t)var + 8 > kGlobalVarCount) return;
        // For character 3, a what of 18 copies entry 3 * 8 + 2 = 26.
        std::memcpy(&GlobalVars[var], NameTable[character * kNamesPerChar + (what - 16)], kNameBytes);
    }
}

void SysVoice(VmToken* t) {
    int32_t op = -1;
    t = VMargInt(t, &op);
    int32_t a[4] = {0, 0, 0, 0};
    char file[260] = "";
    if (op == 1) {
        for (int32_t& v : a) t = VMargInt(t, &v);
        t = VMargStr(t, file);
    } else if (op == 16) {
        a[3] = -1;
        for (int32_t& v : a) t = VMargInt(t, &v);
    } else if (op == 17) {
        a[0] = -1;
        t = VMargInt(VMargInt(t, &a[0]), &a[1]);
    }
    if (VMreplayGuard()) return;
    switch (op) {
    case 0: SNDclearSysVoices(); break;
    case 1: SNDdefSysVoice(a[0], a[1], a[2], a[3], file); break;
    case 16: {
        const int32_t played = SNDplaySysVoice(a[0], a[1], a[2]);
        // A failed start stores 0, which no played index can be; a negative variable number drops
        // the result.
        if (a[3] >= 0) VARset(a[3], played);
        break;
    }
    case 17:
        if (a[0] >= 0) VARset(a[0], SNDisSysVoiceBusy(a[1]));
        break;
    default: break;
    }
}

void SEKWaitSet(VmToken* t) {
    int32_t op = 0, value = 0;
    int32_t ch[kVoiceSlots] = {-1, -1, -1, -1};
    t = VMargInt(VMargInt(t, &op), &value);
    for (int32_t& c : ch) t = VMargInt(t, &c);
    if (VMreplayGuard()) return;
    bool known = false;
    // When the operation is not a known one, value changes its meaning: it is then the number of
    // the variable that receives the word, and the word itself stays as it was.
    const int32_t r = REGapplyOp((uint32_t)op, (int32_t)SEKWaitWord, value, &known);
    if (known) SEKWaitWord = (uint32_t)r;
    else if (value >= 0) VARset(value, (int32_t)SEKWaitWord);
    // The four channels are replaced even by a call that only reads the word.
    std::memcpy(SEKWaitChannels, ch, sizeof ch);
}

void VOCreset() {
    std::memset(VoiceText1, 0, sizeof VoiceText1);
    std::memset(VoiceText2, 0, sizeof VoiceText2);
    std::memset(VoiceTaskCells, 0, sizeof VoiceTaskCells);
    std::memset(VoiceFlag, 0, sizeof VoiceFlag);
    std::memset(VoiceFace, 0, sizeof VoiceFace);
    std::memset(NameTable, 0, sizeof NameTable);
    SEKWaitWord = 0;
    // Zero is a real channel number, so an empty slot needs -1 and cannot be cleared with memset
    // to 0 like the tables above.
    for (int32_t& c : SEKWaitChannels) c = -1;
    SNDclearSysVoices();
}
