/*
 * Checks the command table and the version word derived from it. The word packs the table hash
 * into its high half and the record count into its low half, and a changed copy of the table shows
 * that it reacts to single edits. The last test ties the compiler's block lookup to positions in
 * the same table.
 */
#include "script/cmdtable.h"
#include "script/compiler.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

TEST(CommandTable, HashAndVersionWord) {
    EXPECT_EQ(CMPtableHash(CmdTable, kCmdCount), 1067u);
    // 0x042B is the hash 1067 and 0x0184 is the record count 388.
    EXPECT_EQ(CMDversionWord(CmdTable), 0x042B0184u);
    EXPECT_EQ(Compiler.versionWord, kVersionWord);
    EXPECT_EQ(CmdTable[kCmdCount].name, nullptr);
}

TEST(CommandTable, AnyChangeChangesTheVersionWord) {
    // The record one past the count is copied too: its null name ends the table, and
    // CMDversionWord gets no length.
    std::vector<CmdRec> copy(CmdTable, CmdTable + kCmdCount + 1);
    auto word = [&] { return CMDversionWord(copy.data()); };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"flags", [&] { copy[113].flags ^= 0x100; }},
        {"blockId", [&] { copy[117].blockId = 13; }},
        {"contextMask", [&] { copy[5].contextMask = 0; }},
        {"precedence", [&] { copy[16].precedence = 11; }},
        {"leftOperands", [&] { copy[20].leftOperands = 0; }},
        {"minArgs", [&] { copy[387].minArgs = 2; }},
        {"maxArgs", [&] { copy[200].maxArgs = 5; }},
        {"results", [&] { copy[49].results = 0; }},
        {"name", [&] { copy[99].name = "jump"; }},
        {"order", [&] { std::swap(copy[300], copy[301]); }},
    };
    for (const auto& [what, change] : changes) {
        // Restoring the copy first means each edit is measured alone, not on top of the one
        // before.
        copy.assign(CmdTable, CmdTable + kCmdCount + 1);
        change();
        EXPECT_NE(word(), kVersionWord) << what;
    }
    // A record dropped from the end changes the count half of the word.
    copy.assign(CmdTable, CmdTable + kCmdCount + 1);
    copy[kCmdCount - 1].name = nullptr;
    EXPECT_EQ(word() & 0xFFFF, (uint32_t)kCmdCount - 1);
}

TEST(CommandTable, CompilerFindsItsOwnRecordsByBlockId) {
    // The position is the block id and the value is the table index, so id 12 leads to record 117.
    const int32_t expected[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 117, 118, 119, 120, 121, 122, 123, 124, 340};
    for (int i = 0; i < 21; i++) EXPECT_EQ(Compiler.blockIndex[i], expected[i]) << i;
    EXPECT_STREQ(CmdTable[340].name, "IPageStart");
    // Every record but the four pure closers and separators has a handler.
    for (int i = 0; i < kCmdCount; i++) {
        bool none = i == 6 || i == 7 || i == 8 || i == 9;
        EXPECT_EQ(CmdTable[i].handler == nullptr, none) << i << " " << CmdTable[i].name;
    }
}
