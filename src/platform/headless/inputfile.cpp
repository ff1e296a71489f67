/*
 * Turns a text script of timed input into a list of events and passes single events on to the
 * headless input queue. Parsing and queueing are separate steps: HLparseInput cuts the data into
 * lines and has parseLine fill one event from each, and nothing reaches the queue until
 * HLqueueInputEvent is called for an event. That call ignores the event's frame, so its caller
 * must choose the moment. The key table is constant and no state is kept between calls.
 */
#include "platform/headless/inputfile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless.h"

namespace {

struct KeyName {
    const char* name;
    uint8_t code;
};
// Several names may share a code (Esc and Escape are both 0x01). No entry may have code 0, which
// HLkeyCode returns for an unknown name.
constexpr KeyName kKeys[] = {
    {"Escape", 0x01}, {"Esc", 0x01},       {"1", 0x02},          {"2", 0x03},         {"3", 0x04},
    {"4", 0x05},      {"5", 0x06},         {"6", 0x07},          {"7", 0x08},         {"8", 0x09},
    {"9", 0x0A},      {"0", 0x0B},         {"Minus", 0x0C},      {"Equals", 0x0D},    {"Backspace", 0x0E},
    {"Tab", 0x0F},    {"Q", 0x10},         {"W", 0x11},          {"E", 0x12},         {"R", 0x13},
    {"T", 0x14},      {"Y", 0x15},         {"U", 0x16},          {"I", 0x17},         {"O", 0x18},
    {"P", 0x19},      {"LBracket", 0x1A},  {"RBracket", 0x1B},   {"Return", 0x1C},    {"Enter", 0x1C},
    {"LControl", 0x1D}, {"Ctrl", 0x1D},    {"A", 0x1E},          {"S", 0x1F},         {"D", 0x20},
    {"F", 0x21},      {"G", 0x22},         {"H", 0x23},          {"J", 0x24},         {"K", 0x25},
    {"L", 0x26},      {"Semicolon", 0x27}, {"Apostrophe", 0x28}, {"Grave", 0x29},     {"LShift", 0x2A},
    {"Shift", 0x2A},  {"Backslash", 0x2B}, {"Z", 0x2C},          {"X", 0x2D},         {"C", 0x2E},
    {"V", 0x2F},      {"B", 0x30},         {"N", 0x31},          {"M", 0x32},         {"Comma", 0x33},
    {"Period", 0x34}, {"Slash", 0x35},     {"RShift", 0x36},     {"LAlt", 0x38},      {"Alt", 0x38},
    {"Space", 0x39},  {"CapsLock", 0x3A},  {"F1", 0x3B},         {"F2", 0x3C},        {"F3", 0x3D},
    {"F4", 0x3E},     {"F5", 0x3F},        {"F6", 0x40},         {"F7", 0x41},        {"F8", 0x42},
    {"F9", 0x43},     {"F10", 0x44},       {"F11", 0x57},        {"F12", 0x58},       {"RControl", 0x9D},
    {"RAlt", 0xB8},   {"Home", 0xC7},      {"Up", 0xC8},         {"PageUp", 0xC9},    {"Left", 0xCB},
    {"Right", 0xCD},  {"End", 0xCF},       {"Down", 0xD0},       {"PageDown", 0xD1},  {"Insert", 0xD2},
    {"Delete", 0xD3},
};

// Equal lengths are settled first, so the loop cannot run past the end of b. The casts matter
// because tolower is undefined for negative char values other than EOF.
bool sameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// A whole decimal number (optional sign) within [lo, hi].
bool number(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
    // At most 12 characters, sign and leading zeros included, keep v below 10^12, so the sum
    // cannot overflow before the range check.
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Splits off the next word at p (spaces and tabs between words).
std::string word(const std::string& line, size_t* p) {
    while (*p < line.size() && (line[*p] == ' ' || line[*p] == '\t')) ++*p;
    // At the end of the line start equals line.size(), where substr still gives an empty string: a
    // missing word reads as empty.
    const size_t start = *p;
    while (*p < line.size() && line[*p] != ' ' && line[*p] != '\t') ++*p;
    return line.substr(start, *p - start);
}

// Matches lower case only, unlike key names; *down stays untouched on failure.
bool downUp(const std::string& w, int32_t* down) {
    if (w == "down") *down = 1;
    else if (w == "up") *down = 0;
    else return false;
    return true;
}

// One line to an event; false with the reason.
bool parseLine(const std::string& line, HLinputEvent* e, std::string* why) {
    size_t p = 0;
    int64_t v = 0, w = 0;
    if (!number(word(line, &p), 1, 0x7FFFFFFF, &v)) return *why = "a frame number (1 or more) must come first", false;
    e->frame = (uint32_t)v;
    const std::string what = word(line, &p);
    // Read before the kind of event is known. Since p then stands right behind x, close and text
    // can step back over it.
    const std::string x = word(line, &p);
    if (what == "key") {
        e->kind = HLinputKind::Key;
        if (!downUp(x, &e->b)) return *why = "key needs down or up", false;
        const std::string name = word(line, &p);
        // A plain "0" is too short for this branch and is looked up as the key named 0, code 0x0B.
        if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
            char* end;
            const long c = std::strtol(name.c_str() + 2, &end, 16);
            // *end is not 0 when strtol stopped early, as at the G of "0x1G". The length limit
            // allows two digits after 0x.
            if (*end || c < 1 || c > 255 || name.size() > 4) return *why = "a key code lies in 0x01-0xFF", false;
            e->a = (int32_t)c;
        } else if (!(e->a = HLkeyCode(name))) {
            return *why = "unknown key name \"" + name + "\"", false;
        }
    } else if (what == "move") {
        e->kind = HLinputKind::Move;
        if (!number(x, -100000, 100000, &v) || !number(word(line, &p), -100000, 100000, &w))
            return *why = "move needs x and y", false;
        e->a = (int32_t)v;
        e->b = (int32_t)w;
    } else if (what == "button") {
        e->kind = HLinputKind::Button;
        if (!downUp(x, &e->b)) return *why = "button needs down or up", false;
        const std::string b = word(line, &p);
        if (b == "left") e->a = 0;
        else if (b == "right") e->a = 1;
        else if (b == "middle") e->a = 2;
        else return *why = "button needs left, right or middle", false;
    } else if (what == "wheel") {
        e->kind = HLinputKind::Wheel;
        if (!number(x, -1000, 1000, &v) || v == 0) return *why = "wheel needs a count of notches (-1000-1000, not 0)", false;
        e->a = (int32_t)v;
    } else if (what == "close") {
        e->kind = HLinputKind::Close;
        // Gives x back so that the check for leftover words sees it: "10 close now" is refused
        // because of "now".
        p -= x.size();
    } else if (what == "text") {
        e->kind = HLinputKind::Text;
        // The string starts at its first non-blank and keeps later blanks: in "5 text a  b" p is 8
        // after x, start is 7 and the text is "a  b".
        size_t start = p - x.size();
        e->text = line.substr(start);
        if (e->text.empty()) return *why = "text needs a string", false;
        return true;
    } else {
        return *why = "unknown event \"" + what + "\" (key, move, button, wheel, close or text)", false;
    }
    if (!word(line, &p).empty()) return *why = "more words than the event takes", false;
    return true;
}

}  // namespace

uint8_t HLkeyCode(const std::string& name) {
    for (const KeyName& k : kKeys)
        if (sameName(name, k.name)) return k.code;
    return 0;
}

// All or nothing: on failure out is left empty, even if earlier lines were good. error may be
// null.
bool HLparseInput(const char* data, size_t size, std::vector<HLinputEvent>* out, HLinputError* error) {
    out->clear();
    size_t lineNo = 0;
    uint32_t lastFrame = 0;
    // Captures lineNo by reference, so the error names the line being read at the time of the
    // call.
    auto fail = [&](const std::string& why) {
        if (error) *error = HLinputError{lineNo, why};
        out->clear();
        return false;
    };
    for (size_t pos = 0; pos < size;) {
        lineNo++;
        const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        const size_t end = nl ? (size_t)(nl - data) : size;
        if (end - pos > kInputLineMax) return fail("the line is longer than 4096 bytes");
        std::string line(data + pos, end - pos);
        // Steps over the newline; after a last line without one, pos becomes size + 1 and the loop
        // ends.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // HLqueueInputEvent passes text as a C string, which a NUL would cut short. Comment lines
        // are checked too.
        if (line.find('\0') != std::string::npos) return fail("the line holds a NUL byte");
        size_t first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first non-blank; further on it is an ordinary
        // character. Skipped lines still count in lineNo.
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        HLinputEvent e{};
        std::string why;
        if (!parseLine(line, &e, &why)) return fail(why);
        // Equal frames are allowed, and such events keep their order in the file.
        if (e.frame < lastFrame) return fail("the frame number is smaller than the line before's");
        lastFrame = e.frame;
        if (out->size() >= kInputEventsMax) return fail("more than 1000000 events");
        out->push_back(std::move(e));
    }
    return true;
}

// The casts to uint8_t lose nothing for parsed events: key codes are 1 to 255 and buttons 0 to 2.
void HLqueueInputEvent(const HLinputEvent& e) {
    switch (e.kind) {
    case HLinputKind::Key: HLqueueKey((uint8_t)e.a, e.b); break;
    case HLinputKind::Move: HLqueueMouseMove(e.a, e.b); break;
    case HLinputKind::Button: HLqueueMouseButton((uint8_t)e.a, e.b); break;
    case HLinputKind::Wheel: HLqueueWheel(e.a, 0); break;
    case HLinputKind::Close: HLqueueCloseBox(); break;
    case HLinputKind::Text: HLqueueResult(e.text.c_str()); break;
    }
}
