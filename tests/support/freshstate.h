// The state a test process starts with, restored: every engine table, the platform
// layer with no backend, the headless backend's scripted state and the hooks.
#pragma once

void FRESHresetAll();
// The same for a test program of the lowest layers alone (platform, base and files),
// which links nothing above them.
void FRESHresetLower();
