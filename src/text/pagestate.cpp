/*
 * Defines the page and replay state, starting with no current page.
 */
#include "text/pagestate.h"

int32_t CurPageNumber = -1;
uint32_t CurPageAttr;
uint32_t PlateState;
PageVoiceRec PageVoice = {-1, -1, -1, -1};
int32_t PageVoiceSet;

int32_t ReplayWindowId;
int32_t ReplayTargetIndex;
int32_t ReplayPageKind;
