// The command table: every word of the script language that does something at run
// time. Compiled code names commands by their index here, so the order and the
// attributes are part of the compiled-image format (the version word hashes them).
#pragma once
#include <cstdint>

struct VmToken;
using CmdHandler = void (*)(VmToken* args);
// Compile-time parser: (command index, position of the name) -> position after the name.
using CmdParser = const char* (*)(int32_t index, const char* pos);

struct CmdRec {
    const char* name;  // null ends the table
    CmdParser parser;
    CmdHandler handler;  // null for ")", "]", "," and the second ";"
    // The 32 hashed attribute bytes, in this order.
    uint32_t flags;
    int32_t blockId;
    uint32_t contextMask;
    int32_t precedence;
    int32_t leftOperands;
    int32_t minArgs;
    int32_t maxArgs;
    int32_t results;
};

enum CmdFlags : uint32_t {
    CF_BLOCKID = 0x1,
    CF_OPERATOR = 0x100,     // kept on the compiler's operator stack until complete
    CF_NOFOLD = 0x10000,     // never evaluated at compile time
    CF_NOCODE = 0x20000,     // emits no token ("(")
    CF_RIGHT = 0x1000000,    // of equal precedence the later binds first
    CF_NOARGLIST = 0x2000000,  // closed at once with ")"
};

enum Precedence : int32_t {
    PREC_OPENER = -997,
    PREC_CLOSER = -998,
    PREC_TERMINATOR = -999,
    PREC_SEPARATOR = -996,
};

constexpr int32_t kCmdCount = 388;
// Index kCmdCount is the table's closing record; its handler also serves as the
// end-of-code sentinel that the loader appends to every image.
extern CmdRec CmdTable[kCmdCount + 1];

// Indices the engine names directly.
enum : int32_t {
    CMD_MSGOUT = 0, CMD_MSGOPEN = 1, CMD_MSGCLOSE = 2, CMD_END = 3, CMD_PAREN = 4, CMD_INDEX = 5,
    CMD_CLOSEPAREN = 6, CMD_CLOSEINDEX = 7, CMD_TAGEND = 8, CMD_COMMA = 9, CMD_ASSIGN = 34,
    CMD_LOCALREF = 14, CMD_GLOBALREF = 15, CMD_JUMP = 99, CMD_CALL = 102, CMD_RETURN = 104, CMD_IF = 115,
    CMD_ENDOFCODE = kCmdCount,
};

uint32_t CMPtableHash(const CmdRec* table, int32_t count);
// (hash << 16) + number of records, over the records up to the closing null name.
uint32_t CMDversionWord(const CmdRec* table);
constexpr uint32_t kVersionWord = 0x042B0184u;  // what the game's images carry
// The word of this build's table, computed once; images are written and accepted with it.
uint32_t CMDversion();

inline const CmdRec* CMDrec(uint32_t kind) { return kind <= (uint32_t)kCmdCount ? &CmdTable[kind] : nullptr; }
