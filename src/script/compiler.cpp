/*
 * Turns script text into a token image in one pass. CMPcompile walks the text line by line, and
 * step, a state machine over C.state, picks out operands and commands. Each command's parser hands
 * tokens to CMPemit, where an operator-precedence stack decides when a command is complete; reduce
 * then computes it at once or writes it behind its operands. The pass works on the single Compiler
 * object, alias C, and on the VM's own operand stack, so compiles cannot overlap. The first error
 * sets C.failed, which ends the pass; CMPwriteImage packs the result of a successful one.
 */
#include "script/compiler.h"
#include "script/cmdtable.h"
#include "script/debug.h"

#include <cstring>

ScriptCompiler Compiler;

namespace {
ScriptCompiler& C = Compiler;

// Fills blockIndex and versionWord during static initialisation. It is declared below Compiler so
// that the object it writes to is already constructed.
struct Constructed {
    Constructed() { CMPconstruct(); }
} constructedAtStart;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

uint32_t lineValue() { return C.lineStart ? (uint32_t)(C.lineStart - C.text.c_str()) : 0; }
// Code positions are byte offsets at 8 per token: with three tokens written, the next one is at
// 24.
uint32_t codePos() { return (uint32_t)C.code.size() * 8u; }
VmToken commandToken(int32_t index) { return VmToken{TF_SOURCE, 0, (uint16_t)index, lineValue()}; }
bool isReference(uint16_t kind) {
    return kind == OK_RESULT || kind == OK_VAR || kind == OK_VARFLOAT || kind == OK_VARTEXT || kind == OK_LOCAL ||
           kind == OK_LOCALFLOAT || kind == OK_LOCALTEXT;
}

// Records the first error; the compile stops at it.
int32_t compileError(const char* message, bool withLine = false) {
    // A recorded error stays, so callers may report again while they unwind. The 0 returned lets
    // them pass the failure straight on.
    if (C.failed) return 0;
    C.failed = true;
    C.error = message;
    if (withLine) C.error += std::string("[") + C.line + "]\n";
    // A CR LF pair counts once, at its LF, and a lone CR counts as a line end too. Counting stops
    // at the start of the line being compiled.
    int32_t line = 1;
    const char* base = C.text.c_str();
    const char* stop = C.lineStart ? C.lineStart : C.cursor ? C.cursor : base;
    for (const char* p = base; p < stop && *p; p++)
        if (*p == '\n' || (*p == '\r' && p[1] != '\n')) line++;
    C.errorLine = line;
    DBGprint("%s", C.error.c_str());
    return 0;
}

// Where a command's parser goes on: just past its name (null when it was not in the text).
const char* afterName(int32_t index, const char* pos) {
    return pos ? pos + std::strlen(CmdTable[index].name) : nullptr;
}
bool emitBlock(int32_t blockId) { return CMPemit(commandToken(C.blockIndex[blockId])) != 0; }
bool emitInt(int32_t v) { return CMPemit(VmToken{0, 0, OK_INT, (uint32_t)v}) != 0; }

// Completes the operator on top of the stack. Its right arguments are the operands pushed since it
// was stacked: for 3 + 4, with one left operand, opBase is 1 and the depth now 2, so n is 1, total
// 2 and start 0.
bool reduce() {
    VmToken top = C.opStack[--C.opDepth];
    const CmdRec& t = CmdTable[top.kind];
    int32_t n = VmStackDepth - C.opBase[C.opDepth];
    if (n < t.minArgs || n > t.maxArgs) return compileError("Script Compile Error:Invalid right param num.\n");
    // The argument count is a signed byte at run time.
    if (n > 127) return compileError("Script Compile Error:Invalid right param num.\n");
    int32_t total = n + t.leftOperands, start = VmStackDepth - total;
    if (start < 0) return compileError("Script Compile Error:Invalid left param num.\n");
    // Folding calls the handler during the compile, so a command that must not run then needs
    // CF_NOFOLD. Variables and results of emitted commands have no value yet and also prevent it.
    bool fold = !(t.flags & CF_NOFOLD) && t.handler;
    for (int32_t i = start; i < VmStackDepth && fold; i++)
        if (isReference(VmStack[i].kind)) fold = false;
    if (fold) {
        VmPool saved = VmActivePool;
        // String operands are offsets into the compiler's pool, so that pool is made the active
        // one for the call. The extra byte gives data() real storage even when the pool is empty;
        // it is left out of the size and removed afterwards.
        C.pool.push_back(0);
        VmActivePool = {C.pool.data(), (uint32_t)C.pool.size() - 1};
        VmToken copy = top;
        copy.flags = 0;
        copy.argc = (uint8_t)total;
        // The depth drops before the call so that values the handler pushes take the place of the
        // operands.
        VmStackDepth = start;
        t.handler(&copy);
        C.pool.pop_back();
        VmActivePool = saved;
        return true;
    }
    // Writes every pending operand, including those left of start that belong to an outer
    // operator, because the code must keep source order. In a + f(1) both a and 1 go out before f.
    // An OK_RESULT entry stands for a value that a command already written leaves at run time, so
    // it is skipped.
    for (int32_t i = C.firstUnemitted; i < VmStackDepth; i++)
        if (VmStack[i].kind != OK_RESULT) C.code.push_back(VmStack[i]);
    VmStackDepth = start;
    C.firstUnemitted = start;
    if (!(t.flags & CF_NOCODE)) {
        top.argc = (uint8_t)n;
        C.code.push_back(top);
    }
    // These placeholders keep the depth right for the enclosing operator's argument count and,
    // being references, stop it from folding.
    for (int32_t r = 0; r < t.results; r++) VMpush(VmToken{0, 0, OK_RESULT, 0});
    return true;
}
}  // namespace

void CMPresetEmitter() {
    C.opDepth = 0;
    C.firstUnemitted = 0;
}

// Operands only go onto VmStack. A command first completes the stacked operators that its
// precedence allows, and is then stacked itself to wait for its right arguments.
int32_t CMPemit(const VmToken& token) {
    if (C.failed) return 0;
    if (VMisOperand(token)) {
        if (VmStackDepth >= kVmStackSize) return compileError("Script Compile Error:Expression too long.\n", true);
        VMpush(token);
        return 1;
    }
    if (token.kind >= kCmdCount) return compileError("Script Compile Error:Undefined command.\n", true);
    const CmdRec& r = CmdTable[token.kind];
    int32_t p = r.precedence;
    // An opener completes nothing, and a closer completes down to and including the nearest
    // opener. A separator (-996) stops at an opener (-997), which stays open for further
    // arguments, while a terminator (-999) ranks below it and so completes unclosed lists as well.
    while (C.opDepth > 0) {
        const CmdRec& t = CmdTable[C.opStack[C.opDepth - 1].kind];
        if (p == PREC_OPENER) break;
        if (p != PREC_CLOSER) {
            if (t.precedence < p) break;
            // Without CF_RIGHT an equal precedence completes the earlier operator first, so 8 - 4
            // - 2 becomes 4 - 2. With it, the earlier one waits for the later.
            if ((r.flags & CF_RIGHT) && t.precedence == p) break;
        }
        bool opener = t.precedence == PREC_OPENER;
        if (!reduce()) return 0;
        if (p == PREC_CLOSER && opener) break;
    }
    // A token without CF_OPERATOR has done its work by causing the completions above; it never
    // reaches the code.
    if (!(r.flags & CF_OPERATOR)) return 1;
    if (VmStackDepth < r.leftOperands) return compileError("Script Compile Error:Invalid left param num.\n");
    if (p == PREC_TERMINATOR) {
        // No terminator is written at the start of the code or right after one of the same kind.
        // The ";" emitted after a message's "}" and the one at the line end therefore leave a
        // single token.
        bool same = !C.code.empty() && C.code.back().kind == token.kind;
        if (!C.code.empty() && !same) {
            VmToken t = token;
            t.argc = 0;
            C.code.push_back(t);
        }
        C.opDepth = 0;
        VmStackDepth = 0;
        C.firstUnemitted = 0;
        return 1;
    }
    // The original dropped operators past 256 and compiled wrong code; this fails instead.
    if (C.opDepth >= kVmStackSize) return compileError("Script Compile Error:Expression too long.\n", true);
    C.opStack[C.opDepth] = token;
    // This depth divides the left operands from the arguments still to come; reduce counts from
    // it.
    C.opBase[C.opDepth] = VmStackDepth;
    C.opDepth++;
    return 1;
}

// Maps block ids 0 to 20 to table indices, so the parsers can name a command by its role and the
// table can be reordered. If an id occurs twice, the later record wins.
void CMPconstruct() {
    CMPreset();
    for (int32_t& b : C.blockIndex) b = -1;
    for (int32_t i = 0; i < kCmdCount; i++)
        if (CmdTable[i].blockId >= 0 && CmdTable[i].blockId <= 20) C.blockIndex[CmdTable[i].blockId] = i;
    C.versionWord = CMDversion();
}

// Leaves blockIndex and versionWord alone, since they depend only on the table, and VmStackDepth,
// which CMPcompile clears itself.
void CMPreset() {
    C.text.clear();
    C.cursor = nullptr;
    C.line[0] = 0;
    C.lineKind = 0;
    C.lineStart = nullptr;
    C.state = CS_STATEMENT;
    C.pool.clear();
    C.labels.clear();
    C.blocks.clear();
    C.openBlocks.clear();
    C.code.clear();
    C.msgHeader = false;
    C.opDepth = 0;
    C.firstUnemitted = 0;
    C.failed = false;
    C.error.clear();
    C.errorLine = 0;
}

void CMPdestruct() {
    CMPreset();
    C.pool.shrink_to_fit();
    C.labels.shrink_to_fit();
    C.blocks.shrink_to_fit();
    C.code.shrink_to_fit();
}

// ---------------------------------------------------------------- command parsers

const char* CMPemitCommand(int32_t index, const char* pos) {
    if (index < 0 || index >= kCmdCount) return pos;
    CMPemit(commandToken(index));
    if (CmdTable[index].flags & CF_NOARGLIST) emitBlock(6);
    return afterName(index, pos);
}

namespace {
// The depth stored counts the open blocks including this one, so openBlock pushes before it
// records and closeBlock pops afterwards. All entries of an outermost If2 carry 1, those of a
// block inside it 2.
void record(uint16_t kind, uint32_t position) {
    C.blocks.push_back(BlockEntry{(int16_t)C.openBlocks.size(), kind, position});
}
// The command, the index of the next block entry, ")" and ";": a statement of its own.
void emitClosed(int32_t index) {
    CMPemit(commandToken(index)) && emitInt((int32_t)C.blocks.size()) && emitBlock(6) && emitBlock(3);
}
// The number emitted is the index of the entry recorded just below, and it becomes the command's
// first argument. The list stays open, so the operands in the text follow as further arguments.
const char* openBlock(int32_t index, const char* pos, uint16_t kind) {
    uint32_t start = codePos();
    if (CMPemit(commandToken(index)) && emitInt((int32_t)C.blocks.size())) {
        // The depth is stored as a signed 16-bit number, so 32767 is the deepest level an entry
        // can hold.
        if (C.openBlocks.size() >= 32767) {
            compileError("Script Compile Error:Blocks nested too deep.\n", true);
        } else {
            C.openBlocks.push_back(kind);
            record(kind, start);
        }
    }
    return afterName(index, pos);
}
bool inBlock(uint16_t kind) { return !C.openBlocks.empty() && C.openBlocks.back() == kind; }
}  // namespace

const char* CMPemitIf2(int32_t index, const char* pos) { return openBlock(index, pos, BK_IF2); }
const char* CMPemitSwitch(int32_t index, const char* pos) { return openBlock(index, pos, BK_SWITCH); }

const char* CMPemitElse(int32_t index, const char* pos) {
    if (!inBlock(BK_IF2)) compileError("Script Compile Error:Else without If2.\n", true);
    emitClosed(index);
    // An If2 or Case entry holds the position of the command itself, but this one holds the
    // position behind the finished Else statement, so it is recorded after emitClosed.
    if (!C.failed) record(BK_ELSE, codePos());
    return afterName(index, pos);
}

namespace {
const char* closeBlock(int32_t index, const char* pos, uint16_t open, uint16_t kind, const char* message) {
    if (!inBlock(open)) compileError(message, true);
    emitClosed(index);
    // After a failed inBlock check openBlocks may be empty, so the pop depends on C.failed.
    if (!C.failed) {
        record(kind, codePos());
        C.openBlocks.pop_back();
    }
    return afterName(index, pos);
}
}  // namespace

const char* CMPemitEndIf(int32_t index, const char* pos) {
    return closeBlock(index, pos, BK_IF2, BK_ENDIF, "Script Compile Error:EndIf without If2.\n");
}
const char* CMPemitEndSwitch(int32_t index, const char* pos) {
    return closeBlock(index, pos, BK_SWITCH, BK_ENDSWITCH, "Script Compile Error:EndSwitch without Switch.\n");
}

const char* CMPemitCase(int32_t index, const char* pos) {
    if (!inBlock(BK_SWITCH)) compileError("Script Compile Error:Case without Switch.\n", true);
    emitClosed(C.blockIndex[19]);  // a case never falls through into the next
    // Taken after the break, so that the entry points at the Case. With n entries so far, both the
    // break and the Case carry n, the index of the entry about to be recorded.
    uint32_t at = codePos();
    if (CMPemit(commandToken(index)) && emitInt((int32_t)C.blocks.size())) record(BK_CASE, at);
    return afterName(index, pos);
}

const char* CMPemitBreak(int32_t index, const char* pos) {
    emitClosed(index);
    return afterName(index, pos);
}

uint32_t CMPparseNumber(const char* pos, const char** end) {
    int base = 10;
    const char* p = pos;
    // "0x" counts as a prefix only with a hex digit behind it; otherwise the 0 is read as octal
    // and parsing stops at the x. The separate test of p[2] is needed because strchr also finds
    // the terminating zero.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::strchr("0123456789abcdefABCDEF", p[2]) && p[2]) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // A leading 0 means octal: 010 gives 8, and 09 gives 0 with the end at the 9.
        base = 8;
    }
    uint64_t v = 0;
    for (;; p++) {
        char c = *p;
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
        if (d >= base) break;
        // Once past 32 bits the value stops growing, so v cannot overflow, yet the remaining
        // digits are still consumed.
        if (v <= 0xFFFFFFFFull) v = v * (uint64_t)base + (uint64_t)d;
    }
    if (end) *end = p;
    // strtol overflows past 0x7FFFFFFF; strtoul then gives the value up to 0xFFFFFFFF.
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v;
}

// ---------------------------------------------------------------- the statement loop

namespace {
// End of the line being compiled, a pointer into C.text set by CMPcompile. The helpers return it
// to ask for the next line, so C.text must not change during the pass.
const char* lineEnd;

inline bool atEnd(const char* p) { return p >= lineEnd; }
// Spaces and tabs; a comment runs to the end of the line.
const char* skipInLine(const char* p, bool spaces) {
    // In message text, where spaces is false, blanks are kept but tabs are dropped, and "//" cuts
    // the text wherever it stands.
    for (;;) {
        if (atEnd(p)) return p;
        if (*p == '\t' || (spaces && *p == ' ')) p++;
        else if (p[0] == '/' && p[1] == '/') return lineEnd;
        else return p;
    }
}

void poolPut(const char* p, int32_t n) { C.pool.insert(C.pool.end(), p, p + n); }

// Puts the unescaped text into the pool with a closing zero and emits its offset, since a pointer
// would go stale when the pool grows. A backslash makes a following quote ordinary, and a missing
// closing quote ends the string at the line end.
const char* stringLiteral(const char* p) {
    uint32_t at = (uint32_t)C.pool.size();
    p++;
    while (!atEnd(p) && *p != '"') {
        if (*p == '\\') {
            p++;
            if (atEnd(p)) break;  // never the line end itself
            if (*p == 'n') {
                C.pool.push_back('\n');
                p++;
                continue;
            }
        }
        int32_t n = CMPcharLen(p);
        poolPut(p, n);
        p += n;
    }
    if (!atEnd(p)) p++;
    C.pool.push_back(0);
    CMPemit(VmToken{TF_POOL, 0, OK_STRING, at});
    return p;
}

// Literals and defined names; null when the text is none of them.
const char* operand(const char* p, bool after) {
    int32_t value = 0;
    if (isDigit(*p) || *p == '"' || CMPfindSymbol(&value, 0, p)) {
        // An operand straight after another gets a separator first, which completes pending
        // operators. In 1 + 2 3 the sum is finished before 3 is pushed; otherwise 3 would count as
        // a second right argument of the plus.
        if (after && !emitBlock(9)) return p;
        if (isDigit(*p)) {
            const char* e;
            uint32_t v = CMPparseNumber(p, &e);
            emitInt((int32_t)v);
            return e;
        }
        if (*p == '"') return stringLiteral(p);
        emitInt(value);
        return p + CMPidentLength(p);
    }
    return nullptr;
}

uint32_t stateAfterCommand(int32_t index, bool tag) {
    const CmdRec& r = CmdTable[index];
    // "(" always waits for an operand, though its list may be empty.
    bool expect = r.minArgs > 0 || index == C.blockIndex[4];
    if (tag) return expect ? CS_TAGEXPECT : CS_TAGAFTER;
    return expect ? CS_EXPECT : CS_AFTER;
}

uint32_t stateAfterTag(int32_t index) {
    const CmdRec& r = CmdTable[index];
    // CMPemitCommand has already closed such a tag, so when it takes no argument the message goes
    // on at once.
    if (r.flags & CF_NOARGLIST) return r.minArgs > 0 ? CS_TAGEXPECT : CS_MSGLINE;
    return r.minArgs > 0 ? CS_TAGEXPECT : CS_TAGAFTER;
}

const char* runParser(int32_t index, const char* p) {
    const char* next = CmdTable[index].parser(index, p);
    return next ? next : lineEnd;
}

const char* textChar(const char* p) {
    // The byte after "#" is copied unexamined, so "#}" becomes text and does not close the
    // message.
    if (*p == '#') {
        C.pool.push_back('#');
        p++;
        if (!atEnd(p)) C.pool.push_back(*p++);
        return p;
    }
    int32_t n = CMPcharLen(p);
    poolPut(p, n);
    return p + n;
}

// The string token is emitted before its characters exist: it holds the current pool end, and
// textChar then appends there. Nothing else may enter the pool until the text is closed with a
// zero.
void beginText() {
    CMPemitCommand(C.blockIndex[0], nullptr);
    CMPemit(VmToken{TF_POOL, 0, OK_STRING, (uint32_t)C.pool.size()});
    C.state = CS_MSGTEXT;
}

// In an argument list (of a statement, or of a tag in a message): an operand, else a
// command; ':' and '{' start neither.
const char* operandOrCommand(const char* p, bool tag) {
    const uint32_t after = tag ? CS_TAGAFTER : CS_AFTER;
    if (const char* next = operand(p, C.state == after)) {
        C.state = after;
        return next;
    }
    if (*p == ':' || *p == '{') {
        compileError("Script Compile Error:Invalid char.\n", true);
        return lineEnd;
    }
    int32_t index;
    if (!CMPfindCommand(&index, C.state, p)) {
        compileError("Script Compile Error:Undefined command or macro.\n", true);
        return lineEnd;
    }
    const char* next = runParser(index, p);
    C.state = stateAfterCommand(index, tag);
    return next;
}

// One step in the current state from p; returns where to go on (lineEnd = next line).
const char* step(const char* p) {
    // The argument of "{" runs only to the first blank, tab or line end. Returning p unmoved is
    // fine here, because the state has changed.
    if (C.msgHeader && (atEnd(p) || *p == ' ' || *p == '\t')) {
        emitBlock(6);  // closes "{"'s argument
        C.state = CS_MSGLINE;
        C.msgHeader = false;
        return p;
    }
    int32_t index;
    switch (C.state) {
        case CS_STATEMENT: {
            p = skipInLine(p, true);
            if (atEnd(p)) return lineEnd;
            if (*p == ':') {
                int32_t n = CMPidentLength(p + 1);
                // The label marks the position of the next token to be written; its name goes into
                // the pool and the rest of the line is ignored.
                C.labels.push_back(LabelEntry{0, (uint32_t)C.pool.size(), 0, codePos()});
                poolPut(p + 1, n);
                C.pool.push_back(0);
                return lineEnd;
            }
            if (*p == '{') {
                const char* next = runParser(C.blockIndex[1], p);
                C.msgHeader = true;
                C.state = CS_EXPECT;
                return next;
            }
            if (*p == '"' || isDigit(*p)) {
                compileError("Script Compile Error:Invalid char.\n", true);
                return lineEnd;
            }
            if (!CMPfindCommand(&index, CS_STATEMENT, p)) {
                compileError("Script Compile Error:Undefined command.\n", true);
                return lineEnd;
            }
            const char* next = runParser(index, p);
            C.state = stateAfterCommand(index, false);
            return next;
        }
        case CS_AFTER:
        case CS_EXPECT: {
            p = skipInLine(p, true);
            if (atEnd(p)) {
                // A line end finishes the statement even in CS_EXPECT; reduce then rejects a
                // command that is short of arguments.
                emitBlock(3);
                C.state = CS_STATEMENT;
                return lineEnd;
            }
            return operandOrCommand(p, false);
        }
        case CS_MSGLINE: {
            p = skipInLine(p, true);
            if (atEnd(p)) return lineEnd;
            if (*p == '}') {
                emitBlock(2);
                C.state = CS_STATEMENT;
                return p + 1;
            }
            if (*p == '\\') {
                if (CMPfindCommand(&index, CS_MSGLINE, p)) {
                    const char* next = runParser(index, p);
                    C.state = stateAfterTag(index);
                    return next;
                }
                // No tag matches, so the backslash is dropped and the character after it is taken
                // as text, which lets a "}" be shown.
                p++;
                beginText();
                return atEnd(p) ? lineEnd : textChar(p);
            }
            beginText();
            return textChar(p);
        }
        case CS_MSGTEXT: {
            p = skipInLine(p, false);
            if (atEnd(p)) return lineEnd;  // the text goes on on the next line
            if (*p == '}') {
                // The zero must go in before a tag's parser or later text adds to the pool, or the
                // strings would run together.
                C.pool.push_back(0);
                emitBlock(6) && emitBlock(2) && emitBlock(3);
                C.state = CS_EXPECT;
                return p + 1;
            }
            if (*p == '\\') {
                if (CMPfindCommand(&index, CS_MSGTEXT, p)) {
                    C.pool.push_back(0);
                    emitBlock(6);
                    const char* next = runParser(index, p);
                    C.state = stateAfterTag(index);
                    return next;
                }
                p++;
                return atEnd(p) ? lineEnd : textChar(p);
            }
            return textChar(p);
        }
        case CS_TAGAFTER:
        case CS_TAGEXPECT: {
            p = skipInLine(p, true);
            if (atEnd(p)) {
                C.state = CS_MSGLINE;
                return lineEnd;
            }
            if (*p == ')' || *p == ';') {
                if (C.state != CS_TAGAFTER) {
                    compileError("Script Compile Error:Invalid char.\n", true);
                    return lineEnd;
                }
                emitBlock(6);
                C.state = CS_MSGLINE;
                return p + 1;
            }
            return operandOrCommand(p, true);
        }
        default:
            compileError("Script Compile Error:Invalid char.\n", true);
            return lineEnd;
    }
}
}  // namespace

// Returns 1 with the result left in C until the next reset, or 0 with C.error and C.errorLine set.
// Operands already on the VM's stack are discarded, so it must not be called while a script still
// needs them.
int32_t CMPcompile(int32_t, const char* text, size_t length) {
    CMPreset();
    VmStackDepth = 0;
    C.text.assign(text ? text : "", text ? length : 0);
    C.cursor = C.text.c_str();
    size_t l = C.text.size();
    C.pool.reserve(l + 8);
    C.code.reserve(l / 2 + 8);
    while (!C.failed) {
        const char* next = CMPreadLine(C.cursor, C.line, kLineBufferSize, &C.lineKind);
        if (C.lineKind == LK_END) break;
        C.lineStart = CMPskipBlank(C.cursor, SK_SPACE | SK_TAB | SK_EOL | SK_COMMENT);
        C.cursor = next;
        // Includes must be resolved before the text gets here; one that remains is an error.
        if (C.lineKind == LK_INCLUDE) {
            compileError("Script Compile Error:Invalid include exist.\n", true);
            break;
        }
        if (C.lineKind == LK_INCDEF || C.lineKind == LK_DEFINE) continue;
        lineEnd = C.lineStart;
        while (!CMPisLineEnd(*lineEnd)) lineEnd += CMPcharLen(lineEnd);
        const char* p = C.lineStart;
        while (!C.failed) {
            // State and header are compared with their values before the step, because a step may
            // rightly stay in place when it changes one of them.
            uint32_t state = C.state;
            bool header = C.msgHeader;
            const char* next = step(p);
            if (p >= lineEnd) {
                // At the line end a step may change state once more (a "{" header, then
                // nothing); stop when it changes nothing.
                if (C.state == state && C.msgHeader == header) break;
                continue;
            }
            if (next == p && C.state == state && C.msgHeader == header) {
                compileError("Script Compile Error:Invalid char.\n", true);  // never loop in place
                break;
            }
            // Keeps p within the line even if a parser or a character length reaches past its end.
            p = next < lineEnd ? next : lineEnd;
        }
    }
    // Statement states are settled at each line end, so any other state here means the text ran
    // out inside a message.
    if (!C.failed && C.state != CS_STATEMENT && C.state != CS_AFTER && C.state != CS_EXPECT)
        compileError("Script Compile Error:Message block not closed.\n");
    if (!C.failed && !C.openBlocks.empty()) compileError("Script Compile Error:If2 or Switch block not closed.\n");
    while (C.pool.size() % 8) C.pool.push_back(0);
    VmStackDepth = 0;
    CMPresetEmitter();
    return C.failed ? 0 : 1;
}

// Meaningful only after CMPcompile has returned 1; by then the pool is padded to a multiple of 8
// bytes.
std::vector<uint8_t> CMPwriteImage() {
    return SCRwriteImage(C.pool.data(), (uint32_t)C.pool.size(), C.labels.data(), (uint32_t)C.labels.size(),
                         C.blocks.data(), (uint32_t)C.blocks.size(), C.code.data(), (uint32_t)C.code.size());
}
