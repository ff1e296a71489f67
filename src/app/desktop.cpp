/*
 * Stub desktop keeper whose four calls only leave a trace and report success.
 */
#include "app/desktop.h"
#include "base/trace.h"

int32_t DSKinit() {
    TRACE("DSKinit");
    return 1;
}
int32_t DSKrelease() {
    TRACE("DSKrelease");
    return 1;
}
int32_t DSKsave() {
    TRACE("DSKsave");
    return 1;
}
int32_t DSKrestore() {
    TRACE("DSKrestore");
    return 1;
}
