// The reading-mode word: skip and auto mode, their requests, mirrors and key latches,
// the options that stop them and the replay bit.
#pragma once
#include <cstdint>

enum : uint32_t {
    MF_RUNNING = 0x10,         // skip or auto runs; also the latch of the key that started it
    MF_SKIP = 0x100,           // skip mode (mirror of the request)
    MF_AUTO = 0x200,           // auto mode (mirror of the request)
    MF_REPLAY = 0x800,         // a past page is being replayed
    MF_SKIPREQ = 0x10000,      // skip requested
    MF_AUTOREQ = 0x20000,      // auto requested
    MF_SKIPSTOP = 0x100000,    // the skip key group asked skip to stop
    MF_AUTOSTOP = 0x200000,    // the auto key group asked auto to stop
    MF_SKIPKEYOK = 0x1000000,  // the skip key may start skip mode
    MF_AUTOKEYOK = 0x2000000,  // the auto key may start auto mode
    MF_SKIPKEYOFF = 0x10000000,
    MF_AUTOKEYOFF = 0x20000000,
};
constexpr uint32_t kModeFlagsStart = 0x03000000;

extern uint32_t VmModeFlags;
extern int32_t ReplayContext;  // the context re-displaying a past page, or -1

// A command with a lasting effect returns at once when the running context is the one
// re-displaying a past page.
bool VMreplayGuard();

// mode 1 sets the bits, 2 clears them, anything else assigns them; then the requests
// drive their mirrors and the running bit.
void PAGEsetModeFlags(uint32_t bits, int32_t mode);
void PAGEresetModeFlags();
