// Stand-ins for the text, menu and widget modules not built yet.
#pragma once
#include <cstdint>

int32_t EXCprocess();  // bit 0: a modal popup menu ran
void MENUtick();
extern int32_t ExitVoiceCharacter;  // set by the popup command menus
extern int32_t SmoothOffSetting;
extern int32_t TextSizeSetting;

extern int32_t TXTstandinExcResult;  // test control: what EXCprocess returns

// Font set-up of the script runtime's start-up and shut-down.
void FONTsetup();
void FONTrelease();
