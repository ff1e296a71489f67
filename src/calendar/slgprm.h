// SLGPrmCtrl: the simulation records (activities, items, events of the game's simulation
// part) and the tests, evaluations and effects built on them. The player's state lives in
// script variables whose numbers the configuration names; a number of 0 or below means
// none: it reads 0 and is never written.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kSlgMaxRecords = 1024;
constexpr int32_t kSlgSlots = 8;

struct SimRecord {
    int32_t id, subId;  // the key: a record is found by the pair
    char name[64];
    char text1[256];
    char text2[1024];
    char text3[1024];
    int32_t cond[7];  // any-of mask, flags, all-of mask, none-of mask, allowed kinds, kind, partner
    int32_t groupB[8];
    int32_t needIds[8];    // prerequisite record ids (negative: any one of them)
    int32_t needFlags[8];  // prerequisite flag numbers + 1 (negative: any one of them)
    int32_t weights[8];    // of the eight parameters, in ten-thousandths
    int32_t range[4];      // r0, r1, r2, r3 of the score
    int32_t dateFrom;      // day values: (year * 12 + month) * 30 + day
    int32_t lowA[8], lowB[8];
    int32_t dateTo;
    int32_t highA[8], highB[8];
    int32_t effA[8], effB[8];
};

// The table: records 0 to count - 1 in creation order. Records beyond the count keep
// what they held, and a record appended there keeps its fields but the key.
extern SimRecord SlgRecords[kSlgMaxRecords];
extern int32_t SlgRecordCount;
// The configuration (ops 1, 2, 3).
// Sys: [0] result, [1] state flags, [2] done bitset, [3] blocked bitset, [4] any-of
// flags, [5] pick of op 0x40, [6] 32 record indices for a measure, [7] 6 chosen indices.
extern int32_t SLGsysVars[8];
// State: [0] year, month, day; [1] money; [2] flag bitset and mode bits.
extern int32_t SLGstateVars[8];
// Per slot: [0] ten output variables, [1] parameters, [2] and [3] further parameters.
extern int32_t SLGslotVars[kSlgSlots][8];

void SLGreset();  // no records, configuration unset

// The record of a key: for id above 0 the first with that id and subId, else the one
// whose index is subId; -1 when none.
int32_t SLGfind(int32_t id, int32_t subId);
// The availability bits of a record (0 = available, bit 31 sums up the verdict);
// 0x10000000 for an index outside the table. *kind (when given) is normalised to the
// slot whose parameters the record uses.
uint32_t SLGcheckRecord(int32_t rec, int32_t kindArg, int32_t* kind);
// Fills the ten output variables of the slot: the record's key and flags, the weighted
// sum, the score and, when roll is not 0, ten random trials. 0 for a slot outside 0-7
// or a record outside the table.
int32_t SLGevaluate(int32_t slot, int32_t rec, int32_t kind, uint32_t check, int32_t roll);
// Applies the effects of the record last evaluated into the slot to the player's state.
void SLGapplyEffects(int32_t slot, uint32_t flags);

void SLGPrmCtrl(VmToken* t);
