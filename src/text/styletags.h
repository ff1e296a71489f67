// The style and layout tags: shadow and outline, colours and the seven colour tables,
// the body and ruby styles, the text origin and line starts, new lines and pen moves,
// window moves, page kinds and the wait icon's placement word. None of them waits.
#pragma once
#include <cstdint>

struct VmToken;

void TagShadow(VmToken* t);     // \Shadow(
void TagShadowR(VmToken* t);    // \ShadowR(
void TagFontCol(VmToken* t);    // \FontCol(
void TagCol(VmToken* t);        // \Col(
void TagColF(VmToken* t);       // \ColF(
void TagStyle(VmToken* t);      // \ms
void TagStyleR(VmToken* t);     // \msr
void TagDefStyle(VmToken* t);   // \md
void TagDefStyleR(VmToken* t);  // \mdr
void TagFont(VmToken* t);       // \m
void TagFontR(VmToken* t);      // \mr
void TagPrint(VmToken* t);      // \$
void TagOrigin(VmToken* t);     // \xp
void TagLineStart(VmToken* t);  // \xi
void TagIndent(VmToken* t);     // \x
void TagNewLine(VmToken* t);    // \n
void TagPen(VmToken* t);        // \v
void TagPenFace(VmToken* t);    // \va
void TagMoveWindow(VmToken* t); // \vw
void TagFaceMode(VmToken* t);   // \FaceMode(
void TagPageKind(VmToken* t);   // \PageKind(
void TagWaitPos(VmToken* t);    // \WaitPos(
void TagDropped(VmToken* t);    // \DifTbl(, \DifCur(, \Efc(, \EfcR(: arguments read, preamble only
