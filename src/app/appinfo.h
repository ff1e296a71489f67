// The application-info table: keyed texts and integers that describe the application
// to its scripts (title, version format and numbers, further entries).
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kAppInfoText = 256;

void APPinfoSetDefaults();
// The text entry of a key (null when the key names no text); the integer entry likewise.
char* APPinfoText(int32_t key);
int32_t* APPinfoInt(int32_t key);

void GetAppInfo(VmToken* t);
void SetAppInfo(VmToken* t);
