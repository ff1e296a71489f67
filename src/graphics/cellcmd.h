// The cell commands: scripts create, place, scale, tint, blend and animate cells by
// writing their records; the compositor draws what these set dirty.
#pragma once
#include <cstdint>

struct VmToken;

// What CShowGroup does: which 0 selects by groupMaskA, 1 by groupMaskB, other values
// every cell; show > 0 shows, 0 hides, < 0 pops the visibility pushed before.
void CELLshowGroup(int32_t which, uint32_t mask, int32_t show, int32_t push);

void ChangeZ(VmToken* t);
void CUpdate(VmToken* t);
void CShow(VmToken* t);
void CShowGroup(VmToken* t);
void CDrawMode(VmToken* t);
void CPos(VmToken* t);
void CPosZ(VmToken* t);
void CPosM(VmToken* t);
void CDrawSurf(VmToken* t);
void CGroup(VmToken* t);
void CSurf(VmToken* t);
void CSrc(VmToken* t);
void CReduct(VmToken* t);
void CReductXY(VmToken* t);
void CTone(VmToken* t);
void CToneC(VmToken* t);
void CMove(VmToken* t);
void CAlpha(VmToken* t);
void CAlphaM(VmToken* t);
void CCKey(VmToken* t);
void CRedraw(VmToken* t);
void CSrcC(VmToken* t);
void CSrcA(VmToken* t);
void CSrcAC(VmToken* t);
void CClip(VmToken* t);
void CExtDraw(VmToken* t);
void CExtPrm(VmToken* t);
void CCell(VmToken* t);
void CCellA(VmToken* t);
void COvl(VmToken* t);
void CCopy(VmToken* t);
void CCopyReg(VmToken* t);
void CWrk(VmToken* t);
void CLWrk(VmToken* t);
void CAdjMsg(VmToken* t);
