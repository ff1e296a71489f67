// Input devices: keyboard, mouse and two joysticks read through the platform's input
// areas into the input-code arrays once per logic tick.
#pragma once
#include <cstdint>
#include "platform/platform.h"

constexpr int32_t kInputCodes = 352;
// The input-code arrays: 0x80 on, 0 off.
struct InputCodeStateRec {
    uint8_t curCodes[kInputCodes];
    uint8_t prevCodes[kInputCodes];
    uint8_t downCodes[kInputCodes];
    uint8_t upCodes[kInputCodes];
};
extern InputCodeStateRec InputCodeState;

enum : uint16_t {
    IC_RX_NEG = 0x104, IC_RX_POS = 0x105, IC_WHEEL_UP = 0x106, IC_WHEEL_DOWN = 0x107,
    IC_MOUSE = 0x110,  // + button: left, right, middle, X1, X2
    IC_JOY1 = 0x120, IC_JOY2 = 0x140,
};

// The Windows virtual keys of the mouse buttons: left, right, middle, X1, X2.
inline constexpr uint8_t kMouseButtonVk[5] = {0x01, 0x02, 0x04, 0x05, 0x06};

struct MouseStateRec {
    int32_t buttons;  // bit 0 left, 1 right, 2 middle, 3 X1, 4 X2
    int32_t x, y;     // client (page) coordinates
    int32_t screenX, screenY;
};

// Keyboard, mouse and joysticks through the device layer (1) or not (0).
extern int32_t INPdeviceSwitch[3];
// Signed sum of wheel steps the window procedure collected since the last poll.
extern int32_t INPwheelAccumulator;

struct InputDevicesRec {
    PLTwindow window;
    int32_t keyboard, keyboardAcquired;
    int32_t mouse, mouseAcquired;
    int32_t joystick[2], joystickAcquired[2];
    int32_t focus;                   // the input window has the focus: acquiring succeeds
    uint16_t thresholds[2][8];       // per joystick: X low, high, Y, Z, R
    int32_t mouseX, mouseY;
    int32_t mouseButtons;            // this tick's mask
    int32_t clip[4], clipOn;         // x, y, width, height
    uint32_t nextJoyCheck;
    int32_t joyChecked;
};
extern InputDevicesRec InputDevices;

int INPinit(PLTwindow window);
int INPreinit(PLTwindow window);
int INPcreateKeyboard(PLTwindow window);
int INPcreateMouse(PLTwindow window);
int INPcreateJoysticks(PLTwindow window);
int INPreleaseKeyboard();
int INPreleaseMouse();
int INPreleaseJoysticks();
int INPreleaseAll();
int INPactivate(int32_t active);
void INPendTick();
void INPpoll();
void INPgetMouseState(MouseStateRec* out);
void INPsetClipRect(const int32_t* rect, int32_t on);
void INPsetCursorPos(int32_t x, int32_t y);

// The asynchronous key state of a Windows virtual key, read past the tick's snapshot:
// 0x8000 down now, 0x0001 pressed since the last query of that key.
uint32_t INPasyncKeyState(uint8_t vk);
// The same for many keys in a row: the keys down now, then one query per key.
void INPvirtualKeysDown(uint8_t down[256]);
uint32_t INPasyncKeyStateFrom(const uint8_t down[256], uint8_t vk);
void INPflushAsyncKeys();  // forgets the presses not yet queried

void INPresetDevices();
