/*
 * Turns script text or hand-made tokens into images and runs them at three depths. runStraight and
 * runCommands feed a slot's tokens straight to the interpreter's stack and dispatcher, without the
 * scheduler. startGame and runTicks go through start-up and whole frames, with writeGame supplying
 * the folder. runImageAsStart does the same for raw bytes and cleans up after itself. They all
 * share the engine's global tables, so a reset or load in one helper changes what the next one
 * sees.
 */
#include "text/font.h"
#include "scripts.h"
#include "base/appstate.h"
#include "app/entry.h"
#include "cmdcall.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "vm/interp.h"
#include "script/cmdtable.h"
#include "script/compiler.h"
#include "script/vars.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <filesystem>

std::vector<uint8_t> compile(const std::string& source, std::string* error) {
    // The compiler keeps its result in global state, so the image has to be written out before the
    // next compile.
    if (!CMPcompile(0, source.data(), source.size())) {
        if (error) *error = Compiler.error;
        return {};
    }
    if (error) error->clear();
    return CMPwriteImage();
}

int32_t loadImage(const std::string& name, const std::vector<uint8_t>& image, int32_t hint) {
    return SCRloadImage(hint, name.c_str(), image.data(), image.size());
}

int32_t loadSource(const std::string& name, const std::string& source) {
    std::vector<uint8_t> image = compile(source);
    return image.empty() ? 0 : loadImage(name, image);
}

uint32_t runStraight(int32_t slot, uint32_t offset, int32_t context) {
    ScriptSlot* s = SCRslot(slot);
    if (!s || s->code.empty()) return 0;
    VmRunningContext = context;
    VmRunningSlot = slot;
    SCRactivatePool(slot);
    uint32_t status = 0;
    // A token takes 8 bytes, so offset 24 starts at token 3.
    for (size_t i = offset / 8; i < s->code.size(); i++) {
        const VmToken& t = s->code[i];
        if (VMisOperand(t)) {
            VMpush(t);
            continue;
        }
        // Cleared before each command, so that the value read afterwards belongs to this command
        // alone.
        VmStatus = 0;
        VMdispatch(t);
        status = VmStatus;
        // Bits 0 and 2 to 7 stop the run; 0x02, or a bit above the low byte, lets it go on.
        if (status & 0xFD) break;
    }
    return status;
}

uint32_t runCommands(const std::string& source, int32_t context) {
    SCRreset();
    const int32_t slot = loadSource("commands", source + "\n");
    const ScriptSlot* s = SCRslot(slot);
    // Without a slot there is no status to give, so this marker is returned in its place.
    if (!s) return 0xDEADu;
    VmRunningContext = context;
    VmRunningSlot = slot;
    SCRactivatePool(slot);
    uint32_t status = 0;
    for (const VmToken& t : s->code) {
        if (VMisOperand(t)) {
            VMpush(t);
            continue;
        }
        if (t.kind == CMD_ENDOFCODE) break;
        VmStatus = 0;
        VMdispatch(t);
        // Unlike runStraight, this gathers the bits of all commands and does not stop at one that
        // sets them. CMD_END is still dispatched, but its status is left out.
        if (t.kind != CMD_END) status |= VmStatus;
    }
    return status;
}

int32_t evalExpr(const std::string& expr, const std::string& setup) {
    // The source text below spells the same number out, so the two must change together.
    const int32_t var = 4000;
    SCRreset();
    int32_t slot = loadSource("eval", setup + "\n@4000 = " + expr + "\n");
    if (!slot) return (int32_t)0xDEADBEEF;
    runStraight(slot);
    return VARget(var);
}

// Equal strings are not shared. In an empty pool "ab" goes to 0 and the next string to 3, past the
// terminator.
uint32_t TokenAsm::str(const std::string& s) {
    uint32_t at = (uint32_t)pool.size();
    pool.insert(pool.end(), s.begin(), s.end());
    pool.push_back(0);
    return at;
}
TokenAsm& TokenAsm::op(uint16_t kind, uint32_t value, uint8_t flags) {
    code.push_back(VmToken{flags, 0, kind, value});
    return *this;
}
TokenAsm& TokenAsm::cmd(uint16_t index, uint8_t argc, uint32_t source) {
    code.push_back(VmToken{TF_SOURCE, argc, index, source});
    return *this;
}
TokenAsm& TokenAsm::label(const std::string& name) {
    // Offsets count bytes, 8 to a token: a label set after three tokens points to 24.
    return labelAt(str(name), (uint32_t)code.size() * 8);
}
TokenAsm& TokenAsm::labelAt(uint32_t nameOffset, uint32_t codeOffset) {
    labels.push_back(LabelEntry{0, nameOffset, 0, codeOffset});
    return *this;
}
TokenAsm& TokenAsm::block(int16_t depth, uint16_t kind, uint32_t codeOffset) {
    blocks.push_back(BlockEntry{depth, kind, codeOffset});
    return *this;
}
std::vector<uint8_t> TokenAsm::bytes() const {
    return SCRwriteImage(pool.data(), (uint32_t)pool.size(), labels.data(), (uint32_t)labels.size(), blocks.data(),
                         (uint32_t)blocks.size(), code.data(), (uint32_t)code.size());
}

// Stops at the first script that fails to compile, leaving the folder and the images already
// written in place. On success *error is not touched.
std::string writeGame(const std::vector<std::pair<std::string, std::string>>& scripts, std::string* error) {
    std::string dir = HARNtempDir();
    std::filesystem::create_directories(dir + "/ScrBin");
    for (const auto& [name, source] : scripts) {
        std::string why;
        std::vector<uint8_t> image = compile(source, &why);
        if (image.empty()) {
            if (error) *error = name + ": " + why;
            return {};
        }
        std::string file = name;
        // The image's file name is in capitals: "_system" becomes "_SYSTEM.GKX".
        std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return (char)std::toupper(c); });
        std::ofstream(dir + "/ScrBin/" + file + ".GKX", std::ios::binary)
            .write((const char*)image.data(), (std::streamsize)image.size());
    }
    return dir;
}

bool startGame(const std::string& dir) {
    // The reset comes first, so that it cannot undo the settings made below.
    APPresetAll();
    PLTinit(HLbackend());
    PLTsetGameFolder(dir.c_str());
    AppState.drawing = 1;
    VMstartup();
    FNTsetup();
    return VMstartScript("_system.gks") == 1;
}

bool startSource(const std::string& systemSource) {
    std::string dir = writeGame({{"_system", systemSource}});
    return !dir.empty() && startGame(dir);
}

int32_t runTicks(int32_t ticks) {
    for (int32_t i = 0; i < ticks; i++)
        if (int32_t r = VMrunFrame()) return r;
    return 0;
}

void runImageAsStart(const uint8_t* data, size_t size, uint32_t budget, int32_t ticks,
                     const std::function<void()>& afterTick) {
    // Every table from its start, the message windows and menus as much as the scripts',
    // so that a run never sees what an earlier one left.
    APPresetAll();
    AppState.drawing = 1;
    // The budget is a global that outlives this run, so the caller's value is kept and put back at
    // the end.
    const uint32_t saved = VmTickBudget;
    VmTickBudget = budget;
    // The image is cached under the very name that VMstartScript is given below, so no game folder
    // has to be set up.
    if (SCRloadImage(-1, "_system.gks", data, size)) {
        VMstartup();
        FNTsetup();
        if (VMstartScript("_system.gks"))
            for (int32_t tick = 0; tick < ticks && !runTicks(1); tick++)
                if (afterTick) afterTick();
        VMshutdown();
        FNTrelease();
    }
    // This last call comes even when the image did not load, and before the cells and surfaces are
    // freed, so the callback can still inspect them.
    if (afterTick) afterTick();
    VmTickBudget = saved;
    CELLfreeAll();
    DXGLfreeAll();
}

std::string regText(int32_t n) { return CALLregister(n); }
