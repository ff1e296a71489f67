#include "text/standins.h"
#include "base/trace.h"

void MENUtick() { TRACE("MENUtick"); }

int32_t MenuCaptureFlag;
MenuInputSnapshot MenuSnapshot;
