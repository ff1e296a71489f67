// SDL scan codes (USB usage numbers) to DirectInput key codes, the Japanese keys
// included. Kept free of SDL headers so that tests can check the table.
#pragma once
#include <cstdint>

uint8_t SDLKtoKey(int sdlScancode);  // 0 where the key has no DirectInput code
