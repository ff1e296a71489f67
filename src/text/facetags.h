// The ruby, face, name and voice tags: readings over text, the speaking character's
// face picture and name plate, character names printed or copied into registers, and
// the voice line of a text. None of them waits.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kFaceCell = 64;     // the cell that shows the face picture
constexpr int32_t kFaceSurface = 64;  // the surface that holds the face sheet

// Base text with its reading above, laid out as \R( lays it out.
void MSWdrawRuby(const char* base, const char* ruby);

void TagRuby(VmToken* t);        // \R(
void TagEmphasis(VmToken* t);    // \RA(
void TagFaceInit(VmToken* t);    // \FaceInit(
void TagFaceConv(VmToken* t);    // \FaceConv(
void TagFace(VmToken* t);        // \Face(
void TagName(VmToken* t);        // \Name(
void TagNameRuby(VmToken* t);    // \NameR(
void TagNameGet(VmToken* t);     // \NameGet(
void TagVoice(VmToken* t);       // \Voice(
