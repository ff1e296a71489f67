#include "effects/chipcmd.h"
#include "effects/chip.h"
#include "effects/chipkind.h"
#include "effects/chipview.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "script/vars.h"

void ChipMode(VmToken* t) {
    const int32_t x = VMargIntOr(t);
    if (VMreplayGuard()) return;
    ChipModeWord = x;
}

void ChipAlloc(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1), type = VMargIntOr(t, -1), first = VMargIntOr(t), step = VMargIntOr(t),
                  end = VMargIntOr(t), surface = VMargIntOr(t), extra = VMargIntOr(t);
    if (VMreplayGuard()) return;
    const int32_t slot = CHIPallocSlot(0);
    if (slot > 0 && CHIPwritePreset(slot, type, first, step, end, surface, extra)) CHIPresetView();
    if (var >= 0) VARset(var, slot);
}

void ChipPrm(VmToken* t) {
    const int32_t id = VMargIntOr(t), field = VMargIntOr(t, -1), value = VMargIntOr(t), op = VMargIntOr(t);
    if (VMreplayGuard()) return;
    ChipSlot* s = CHIPget(id);
    if (!s || field < 0 || field >= kChipWords) return;
    bool known = false;
    // The register operations, op 35 an unsigned divide.
    const int32_t result = REGapplyOp((uint32_t)op, s->w[field], value, &known);
    if (!known) {
        if (value >= 0) VARset(value, s->w[field]);
        return;
    }
    // The index and root words stay the table's own (a written root or index could
    // make a slot free itself as another or lose its emitter).
    if (field == kChipIndex || field == kChipRoot) return;
    s->w[field] = result;
}

void ChipDel(VmToken* t) {
    const int32_t id = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    CHIPfree(id);
}

void ChipUpdate(VmToken* t) {
    const int32_t n = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CHIPupdateMany(n);
}
