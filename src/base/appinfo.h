// The application-info table: keyed texts and integers that describe the application
// to its scripts (title, version format and numbers, further entries). Its start values
// and the commands are app/appinfo.
#pragma once
#include <cstdint>

constexpr int32_t kAppInfoText = 256;

// The text entry of a key (null when the key names no text); the integer entry likewise.
char* APPinfoText(int32_t key);
int32_t* APPinfoInt(int32_t key);
// Every text empty and every integer 0.
void APPinfoClear();
