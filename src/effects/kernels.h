// The extended kernels in the kernel table's slots 32 and up.
#pragma once

// Puts each extended kernel into its slot; the slots of modes without one keep BLTdraw.
void EFXinstallKernels();
