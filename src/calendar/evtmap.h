// The event map screen of EvtCtrl (ops 0xF0-0xF2): a map picture, one animated pin per
// event queued in slot 2 (at most 10) and two info panels flying out from the hovered
// pin to its place's picture. Built from ordinary cells; its element list is MapUiList.
#pragma once
#include <cstdint>

struct VmToken;

// The fixed cells and surfaces of the screen.
enum : int32_t {
    kEvmPinSurface = 500, kEvmPinMask = 501, kEvmMapCell = 502, kEvmHitCell = 503,
    kEvmPanelASurface = 510, kEvmPanelBSurface = 511, kEvmPanelACell = 515, kEvmPanelBCell = 516,
    kEvmFirstPinCell = 520, kEvmMaxPins = 10,
};

// Loads the place picture "mppos%03d" of n into the surface; 1.
int32_t EVTloadPosImage(int32_t surface, int32_t n);
// 1 when a wait may be cut short: skip mode, global value 25 below 1, or a button
// pressed in this tick.
int32_t EVTkeyGate();

void EVMbuild();            // op 0xF0
void EVMtick(VmToken* t);   // op 0xF1: stateVar, a, b, c, selected
void EVMhover(VmToken* t);  // op 0xF2: modeVar, kindVar, eventVar, entryVar, xVar, yVar

void EVMreset();  // the pop-up delays (run time only)
