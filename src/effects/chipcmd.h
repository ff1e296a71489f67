// The particle commands of the script language.
#pragma once
struct VmToken;

void ChipMode(VmToken* t);
void ChipAlloc(VmToken* t);
void ChipPrm(VmToken* t);
void ChipDel(VmToken* t);
void ChipUpdate(VmToken* t);
