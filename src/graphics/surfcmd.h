// The surface commands: scripts create, load, fill, copy, query and free surfaces
// 0-999 and print formatted text onto them; and the thumbnail command over the page
// and view thumbnails of the save slots.
#pragma once
#include <cstdint>

struct VmToken;

void SInit(VmToken* t);
void SChk(VmToken* t);
void SMake(VmToken* t);
void LoadPic(VmToken* t);
void SSize(VmToken* t);
void LoadPicAdd(VmToken* t);
void LoadPicAddA(VmToken* t);
void SMode(VmToken* t);
void SErase(VmToken* t);
void SFillR(VmToken* t);
void SCopy(VmToken* t);
void SCopyR(VmToken* t);
