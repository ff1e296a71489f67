// The pictures of the standard scene that the golden-image games and the demo load:
// a background, a sprite with soft alpha edges, a keyed sprite and a sheet of frames.
#pragma once
#include <string>

// Writes Graph\bg.bmp (800x600, 24 bits), Graph\sprite.png (64x64 RGBA),
// Graph\key.bmp (32x32, 32 bits, magenta 0xFFFF00FF as the key) and Graph\sheet.bmp
// (96x32, three 32x32 frames) into the game folder.
void SCENEwritePictures(const std::string& gameDir);
// Copies <from>/ScrBin into <to>/ScrBin (host paths); false when nothing was copied.
bool SCENEcopyScripts(const std::string& from, const std::string& to);
