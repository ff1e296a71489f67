/*
 * Holds the message key state, with two names aliasing fields of MsgHide.
 */
#include "input/msgkeys.h"

uint32_t MsgKeyMasks[6] = {0xA010, 0xA010, 0x8000, 0xA03F, 0x2000, 0xA03F};
uint32_t MsgKeyEnable = 0xCF;
MsgHideRec MsgHide;
uint32_t& HiddenState = MsgHide.hiddenState;
uint32_t& CursorHide = MsgHide.cursorHide;
