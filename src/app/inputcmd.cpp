/*
 * Script command handlers for keys, mouse and cursor. Each VMargInt call returns the token where
 * the next argument starts, so nested calls read arguments from the inside out. Most handlers read
 * their arguments first and then leave if VMreplayGuard says so; KeyJump and MouseReset do not ask
 * it. They work on shared state: the masks in InputState, the menu's snapshot and CursorModel.
 */
#include "app/inputcmd.h"
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "platform/cursor.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "text/menuctrl.h"

namespace {
constexpr int32_t kPathMax = 260;
}  // namespace

// ------------------------------------------------------------------ commands
void KeyJump(VmToken* t) {
    int32_t mask = 0, kind = 0;
    char label[kPathMax] = "";
    VMargStr(VMargInt(VMargInt(t, &mask), &kind), label);
    const InputMasks& c = InputState.cur;
    const uint32_t m = (uint32_t)mask;
    // One matching bit is enough: mask 3 passes with either bit 0 or bit 1 set. Kind 0 looks at
    // new presses, other kinds at held keys.
    if ((kind == 0 && (c.pressed & m)) || (kind != 0 && (c.held & m))) {
        const uint32_t pos = VMfindLabel(VmRunningSlot, label, 1);
        // Position 0 means the label was not found, and the script then simply carries on.
        if (pos) FLOWjumpTo(pos);
    }
}

// Returns a pointer into the live masks, so KeyStsSet changes what later readers see. Unlisted
// kinds fall back to held.
static uint32_t* maskOf(int32_t kind) {
    InputMasks& c = InputState.cur;
    switch (kind) {
    case 1: return &c.fastRepeat;
    case 2: return &c.pressed;
    case 3: return &c.released;
    case 4: return &c.slowRepeat;
    default: return &c.held;
    }
}

void KeyStsGet(VmToken* t) {
    int32_t kind = 0, var = -1;
    VMargInt(VMargInt(t, &kind), &var);
    if (VMreplayGuard()) return;
    const InputMasks& u = InputState.unfiltered;
    uint32_t v;
    // Kinds 128 to 132 mirror 0 to 4 on the unfiltered masks, so 130 reads pressed as 2 does.
    // Other numbers, 133 for instance, end up at the current held mask.
    switch (kind) {
    case 128: v = u.held; break;
    case 129: v = u.fastRepeat; break;
    case 130: v = u.pressed; break;
    case 131: v = u.released; break;
    case 132: v = u.slowRepeat; break;
    default: v = *maskOf(kind); break;
    }
    VARset(var, (int32_t)v);
}

void KeyStsSet(VmToken* t) {
    int32_t kind = 0, op = 0, value = 0;
    VMargInt(VMargInt(VMargInt(t, &kind), &op), &value);
    if (VMreplayGuard()) return;
    uint32_t* m = maskOf(kind);
    // With a mask of 6 and a value of 3, op 1 gives 7, op 2 gives 4 and other ops give 3.
    if (op == 1) *m |= (uint32_t)value;
    else if (op == 2) *m &= ~(uint32_t)value;
    else *m = (uint32_t)value;
}

void KeyMouse(VmToken* t) {
    int32_t mode = 0;
    VMargInt(t, &mode);
    if (VMreplayGuard()) return;
    InputState.keyMouseMode = mode;
}

void KeyReset(VmToken*) {
    if (VMreplayGuard()) return;
    INPresetRepeat();
    INPclearTriggers(1, 1, 1, 1);
    MenuInputSnapshot& s = MenuSnapshot;
    if (MenuCaptureFlag) {
        s = MenuInputSnapshot{};
        return;
    }
    // Copied after the triggers are cleared, so the menu does not pick up a press from before the
    // reset.
    MENUcopyInput(&s);
}

void Mouse(VmToken* t) {
    int32_t mode = 0;
    char cursor[kPathMax] = "";
    VMargStr(VMargInt(t, &mode), cursor);
    if (VMreplayGuard()) return;
    // 255 and -255 switch only the forced state and leave mouseShown as it was.
    if (mode == 255) CursorModel.cursorForced = 1;
    else if (mode == -255) CursorModel.cursorForced = 0;
    else CursorModel.mouseShown = mode;
    if (cursor[0]) INPloadCursor(cursor);
    INPupdateCursor(0);
}

void MPos(VmToken* t) {
    int32_t x = 0, y = 0;
    VMargInt(VMargInt(t, &x), &y);
    if (VMreplayGuard()) return;
    INPsetMousePos(x, y);
}

void MClip(VmToken* t) {
    int32_t r[4] = {0, 0, 0, 0};
    VMargInt(VMargInt(VMargInt(VMargInt(t, &r[0]), &r[1]), &r[2]), &r[3]);
    if (VMreplayGuard() || AppState.fullscreen != 1) return;
    INPsetClipRect(r, 1);
    // A rectangle of 100, 50, 200, 80 puts the pointer at 200, 58. The sums are unsigned, so
    // extreme script values wrap instead of overflowing a signed integer.
    INPsetCursorPos((int32_t)((uint32_t)r[0] + (uint32_t)(r[2] / 2)), (int32_t)((uint32_t)r[1] + 8u));
}

void MouseReset(VmToken*) {
    INPloadCursor(nullptr);
    CursorModel.mouseShown = 0;
    CursorModel.cursorForced = 0;
    PLTcursorSet(PLTCURSOR_NONE);
}
