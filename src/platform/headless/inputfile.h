// Scripted input for whole headless runs: a plain text file of timed input events, one
// a line, read before the run and fed through the headless backend's input queue.
//
//   # a comment; blank lines are skipped
//   <frame> key down|up <name>      a key by name (A-Z, 0-9, F1-F12, Return, Space, ...) or 0x01-0xFF
//   <frame> move <x> <y>            the pointer, in page pixels
//   <frame> button down|up left|right|middle
//   <frame> wheel <notches>         positive away from the player
//   <frame> close                   the window's close box
//   <frame> text <string>           a committed input-method string (UTF-8, the rest of the line)
//
// Frame 1 is the first frame; an event of frame N reaches the engine at the start of
// frame N. Frames must not decrease from one line to the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class HLinputKind : uint8_t { Key, Move, Button, Wheel, Close, Text };

struct HLinputEvent {
    uint32_t frame;
    HLinputKind kind;
    int32_t a = 0, b = 0;  // key code and down, x and y, button and down, notches
    std::string text;
};

// The longest line and the most events a file may hold.
constexpr size_t kInputLineMax = 4096;
constexpr size_t kInputEventsMax = 1000000;

struct HLinputError {
    size_t line = 0;  // 1-based
    std::string why;
};

// Parses the whole file; false with the first bad line's number and reason.
bool HLparseInput(const char* data, size_t size, std::vector<HLinputEvent>* out, HLinputError* error);
// The DirectInput code of a key name (case ignored), 0 when unknown.
uint8_t HLkeyCode(const std::string& name);
// Queues one event on the headless input queue.
void HLqueueInputEvent(const HLinputEvent& e);
