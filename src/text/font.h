// Font slots: 13 sizes in each of three families (gothic, mincho, brush), slot = size
// index x 3 + family. At script start-up the Japanese fixed-pitch faces are listed once,
// each slot is given the first face that fits its family (or a fallback family), and two
// fonts are made for it: the nominal size, and double size for supersampled text.
#pragma once
#include <cstdint>

#include "platform/platform.h"

constexpr int32_t kFontSlots = 39;
constexpr int32_t kFontSizes = 13;

// The sixteen words of a slot, the first fourteen the arguments of a GDI font request.
// Never leaves the process; the face name points into the face list.
struct FontSlot {
    int32_t height;  // nominal, then the measured cell height of the normal font
    int32_t width;   // nominal, then the measured widest glyph of the normal font
    int32_t escapement, orientation;
    int32_t weight;  // 600 for sizes 0-7, 900 for 8-12
    int32_t italic, underline, strikeOut;
    int32_t charset;  // 128, then the chosen face's
    int32_t outPrecision, clipPrecision, quality;
    int32_t pitchAndFamily;  // 0, then the chosen face's
    const char* faceName;    // null: no face
    int32_t nominalWidth, nominalHeight;
};
extern FontSlot FontSlots[kFontSlots];

// One accepted face of the machine.
struct FontFace {
    char name[kPLTfaceNameSize];
    int32_t charset;
    int32_t pitchAndFamily;
};
extern FontFace* FontFaceList;
extern int32_t FontFaceCount;

// Which list served each family (gothic, mincho, brush): 0-2 the family's own include
// name at that position, -1 its first fallback family, -2 the second, -3 none.
extern int32_t FNTroleResult[3];

void FNTenumerate();
void FNTfreeList();
// Whether part occurs in text, compared at character starts (a trail byte never begins
// a match); an empty text or part gives 0.
int32_t FNTcontains(const char* text, const char* part);
// includes ends at a null or empty name; a null excludes list excludes nothing.
int32_t FNTpickFace(int32_t slot, const char* const* includes, const char* const* excludes);
void FNTsetFace(int32_t slot, int32_t n);
void FNTcreateSlot(int32_t slot);

// Script start-up and shut-down: slots, faces and fonts made, and released.
void FNTsetup();
void FNTrelease();
// Released, and every slot and role result as before any start-up.
void FNTreset();

// The checked slot accessor: null outside 0-38.
const FontSlot* FNTslot(int32_t slot);
// The platform font of a slot at size factor s (1 normal, 2 double); 0 for none.
int FNTfont(int32_t slot, int32_t s);
