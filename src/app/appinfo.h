// The application-info table's start values and the commands that read and set it (the
// table is base/appinfo).
#pragma once
#include <cstdint>

#include "base/appinfo.h"

struct VmToken;

void APPinfoSetDefaults();

void GetAppInfo(VmToken* t);
void SetAppInfo(VmToken* t);
