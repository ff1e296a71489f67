// Script fixtures: compile source to image bytes, load images into the script cache,
// assemble images the compiler never emits, and run straight-line code.
#pragma once
#include "script/scrcache.h"
#include "script/vmstack.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The image of the source; empty on a compile error (*error receives it).
std::vector<uint8_t> compile(const std::string& source, std::string* error = nullptr);
// Loads image bytes into the cache (or a fixed slot) under name; the slot, 0 on failure.
int32_t loadImage(const std::string& name, const std::vector<uint8_t>& image, int32_t hint = -1);
// Compiles and loads; the slot (0 on failure).
int32_t loadSource(const std::string& name, const std::string& source);

// Runs a slot's code from a byte offset as straight-line code: operands pushed,
// handlers called, until the end-of-code sentinel or a status that stops a context.
// No jumps are followed. Returns the status of the last command.
uint32_t runStraight(int32_t slot, uint32_t offset = 0, int32_t context = kMainContext);
// Compiles source lines and runs their commands in a context as straight-line code;
// the status bits they set (statement ends and the end of the code not counted).
// The script cache is reset first.
uint32_t runCommands(const std::string& source, int32_t context = kMainContext);
// Compiles "@<var> = <expr>" (and any setup lines before it), runs it, returns the variable.
int32_t evalExpr(const std::string& expr, const std::string& setup = "");

// Hand-made images: any token, any count, any header.
struct TokenAsm {
    std::vector<char> pool;
    std::vector<LabelEntry> labels;
    std::vector<BlockEntry> blocks;
    std::vector<VmToken> code;

    uint32_t str(const std::string& s);  // pool offset of a new string
    TokenAsm& op(uint16_t kind, uint32_t value, uint8_t flags = 0);
    TokenAsm& integer(int32_t v) { return op(OK_INT, (uint32_t)v); }
    TokenAsm& string(const std::string& s) { return op(OK_STRING, str(s), TF_POOL); }
    TokenAsm& cmd(uint16_t index, uint8_t argc, uint32_t source = 0);
    TokenAsm& label(const std::string& name);  // at the current code position
    TokenAsm& labelAt(uint32_t nameOffset, uint32_t codeOffset);
    TokenAsm& block(int16_t depth, uint16_t kind, uint32_t codeOffset);
    std::vector<uint8_t> bytes() const;
};

// A game folder under a fresh temporary folder whose "ScrBin" holds the compiled
// images of the given sources (name without extension -> source). Empty on a compile
// error (*error receives it).
std::string writeGame(const std::vector<std::pair<std::string, std::string>>& scripts, std::string* error = nullptr);
// Resets the engine's tables, points the file layer at the game folder and starts the
// interpreter on its "_system.gks" as engine start-up does (without a window's
// drawing passes). False when the start script cannot be loaded.
bool startGame(const std::string& dir);
// One game of a single start script, started.
bool startSource(const std::string& systemSource);
// Runs logic ticks of the scheduler; the first non-zero result, else 0.
int32_t runTicks(int32_t ticks);
// An image run as the start script with every table reset and the tick budget set:
// up to ticks ticks, afterTick (when given) called after each one that ran and once
// more at the end; the tables are emptied again afterwards.
void runImageAsStart(const uint8_t* data, size_t size, uint32_t budget, int32_t ticks,
                     const std::function<void()>& afterTick = {});
// The text in register n.
std::string regText(int32_t n);
