// The system commands: GameEnd, MsgBox, WinMenu and the configuration switchboard
// CfgCtrl with its four run-time tables.
#pragma once
#include <cstdint>

struct VmToken;

struct ConfigSetRec {
    int32_t valueA[16];
    char text[16][256];
    int32_t valueB[16];
};
constexpr int32_t kConfigSets = 4;
extern ConfigSetRec ConfigSet[kConfigSets];
// Percent level 0-100 -> hundredths of a decibel.
extern const int32_t kVolumeLevels[101];

// MsgBox's text rules into out (cap bytes, terminated): "\n" and "\N" a line feed, "\\"
// one backslash, a backslash before anything else dropped. The length written.
int32_t SYSdecodeBoxText(const char* in, char* out, int32_t cap);
// The message box type of MsgBox's type word.
uint32_t SYSboxType(int32_t type);

void GameEnd(VmToken* t);
void MsgBox(VmToken* t);
void WinMenu(VmToken* t);
void CfgCtrl(VmToken* t);

void SYSresetCommands();
