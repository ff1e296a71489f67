// The script compiler: source text (code page 932) to the code, string pool, labels
// and block table of a compiled image. One global compiler; one compile at a time.
#pragma once
#include "script/scrcache.h"
#include "script/vmstack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScriptCompiler {
    std::string text;     // the source, NUL-terminated
    const char* cursor;   // the next line
    char line[kLineBufferSize];  // the current line, for messages
    int32_t lineKind;
    const char* lineStart;  // its first character: the value of every command token
    uint32_t state;         // CmpState
    // Builders, grown as needed.
    std::vector<char> pool;
    std::vector<LabelEntry> labels;
    std::vector<BlockEntry> blocks;
    std::vector<uint16_t> openBlocks;  // kinds of the If2 / Switch blocks still open (their depth)
    std::vector<VmToken> code;
    bool msgHeader;  // a "{" waits for the white space that ends its header
    VmToken opStack[kVmStackSize];
    int32_t opBase[kVmStackSize];  // VmStack depth when each operator was pushed
    int32_t opDepth;
    int32_t firstUnemitted;  // first VmStack entry not yet emitted
    uint32_t versionWord;
    int32_t blockIndex[21];  // blockId -> command index
    bool failed;
    std::string error;  // the first compile error
    int32_t errorLine;  // its line, from 1
};
extern ScriptCompiler Compiler;

void CMPconstruct();
void CMPdestruct();
void CMPreset();
// 1 when the text compiled; 0 with Compiler.error and Compiler.errorLine set.
int32_t CMPcompile(int32_t slot, const char* text, size_t length);
int32_t CMPemit(const VmToken& token);  // 1 ok, 0 error
void CMPresetEmitter();                 // operator stack and first-unemitted index to 0
// The image of the last successful compile.
std::vector<uint8_t> CMPwriteImage();

const char* CMPemitCommand(int32_t index, const char* pos);
const char* CMPemitIf2(int32_t index, const char* pos);
const char* CMPemitElse(int32_t index, const char* pos);
const char* CMPemitEndIf(int32_t index, const char* pos);
const char* CMPemitSwitch(int32_t index, const char* pos);
const char* CMPemitCase(int32_t index, const char* pos);
const char* CMPemitEndSwitch(int32_t index, const char* pos);
const char* CMPemitBreak(int32_t index, const char* pos);

// Integer literal as the original's 32-bit strtol (base 0) with the strtoul fallback.
uint32_t CMPparseNumber(const char* pos, const char** end);
