// The voice tables the text tags and the backlog read (the speaking characters, their
// names and voice switches, the four voice slots and the channels the page end waits
// for), and the system voices the engine plays for its own occasions, picked at random
// by weight.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kVoiceChars = 128;
constexpr int32_t kVoiceSlots = 4;
constexpr int32_t kNamesPerChar = 8;
constexpr int32_t kNameBytes = 32;

extern char VoiceText1[260];
extern char VoiceText2[256];
extern int32_t VoiceTaskCells[kVoiceSlots];  // cell whose task a new voice of the slot ends
extern int32_t VoiceFlag[kVoiceChars];       // global flag that switches the character's voice on
extern int32_t VoiceFace[kVoiceChars];       // the face tag's word
// Name k of character c is entry k + 8c; even entries are names, the odd one after each
// its reading.
extern char NameTable[kVoiceChars * kNamesPerChar][kNameBytes];
// The entry of a name table number, or null outside the table.
const char* VOCname(int32_t entry);

// The page end's voice wait: bit 0 on pages not read before, bit 1 on pages read; the
// channels of the four voice slots (-1 none).
extern uint32_t SEKWaitWord;
// The page in progress was read before (1) or not (0): it picks the wait bit (and the
// message options). The page start sets it.
extern int32_t PageReadState;
extern int32_t SEKWaitChannels[kVoiceSlots];

// System voices: 256 characters x 16 indexes. Entry (c, 0) is never defined: its
// lastPlayed holds character c's last index, and entry (0, 0)'s the last of any.
struct SysVoiceEntry {
    int32_t character;
    int32_t index;
    int32_t lastPlayed;
    int32_t weight;
    int32_t voiceFlags;  // bit 0: may be picked at random
    char file[260];
};
static_assert(sizeof(SysVoiceEntry) == 280);
constexpr int32_t kSysVoiceChars = 256;
constexpr int32_t kSysVoiceIndexes = 16;
extern SysVoiceEntry SysVoices[kSysVoiceChars][kSysVoiceIndexes];

int32_t SNDclearSysVoices();
void SNDdefSysVoice(int32_t character, int32_t index, int32_t weight, int32_t flags, const char* file);
// Selector -1 a weighted random pick, -2 the character's last index, -3 the last index
// of any character, else that index. The index played, or 0.
int32_t SNDplaySysVoice(int32_t ch, int32_t character, int32_t selector);
int32_t SNDisSysVoiceBusy(int32_t x);  // 1 while channel 7 plays

void VoiceInit(VmToken* t);
void VoiceChrSet(VmToken* t);
void VoiceChrGet(VmToken* t);
void SysVoice(VmToken* t);
void SEKWaitSet(VmToken* t);

void VOCreset();
