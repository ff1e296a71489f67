// The input and cursor commands (the cursor they set is input/cursor).
#pragma once
#include <cstdint>

#include "input/cursor.h"

struct VmToken;

void KeyJump(VmToken* t);
void KeyStsGet(VmToken* t);
void KeyStsSet(VmToken* t);
void KeyMouse(VmToken* t);
void KeyReset(VmToken* t);
void Mouse(VmToken* t);
void MPos(VmToken* t);
void MClip(VmToken* t);
void MouseReset(VmToken* t);
