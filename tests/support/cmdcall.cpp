/*
 * Looks a command up by name in CmdTable, turns the arguments into operand tokens, pushes them on
 * an emptied stack and dispatches the command's index, returning the VmStatus left behind. Text
 * arguments travel through a temporary pool that takes the place of VmActivePool during the call.
 * The register helpers move text in and out of script registers.
 */
#include "cmdcall.h"
#include "script/cmdtable.h"
#include "script/vmstack.h"
#include "script/vars.h"

#include <cstring>
#include <vector>

uint32_t CALLcmd(const char* name, std::initializer_list<CmdArg> args) {
    int32_t index = -1;
    for (int32_t i = 0; i < kCmdCount && index < 0; i++)
        if (CmdTable[i].name && std::strcmp(CmdTable[i].name, name) == 0) index = i;
    if (index < 0) return 0xFFFFFFFFu;
    std::vector<char> pool;
    std::vector<VmToken> tokens;
    for (const CmdArg& a : args) {
        if (a.text) {
            // The token holds an offset, not a pointer, since later arguments may make the pool
            // reallocate.
            tokens.push_back(VmToken{TF_POOL, 0, OK_STRING, (uint32_t)pool.size()});
            pool.insert(pool.end(), a.s.begin(), a.s.end());
            pool.push_back(0);
        } else {
            tokens.push_back(VmToken{0, 0, OK_INT, (uint32_t)a.value});
        }
    }
    pool.push_back(0);
    const VmPool saved = VmActivePool;
    // The last zero is not counted: the text ab gives four bytes and a size of 3.
    VmActivePool = VmPool{pool.data(), (uint32_t)pool.size() - 1};
    VmStackDepth = 0;
    for (const VmToken& t : tokens) VMpush(t);
    VmStatus = 0;
    VMdispatch(VmToken{TF_SOURCE, (uint8_t)tokens.size(), (uint16_t)index, 0});
    VmActivePool = saved;
    return VmStatus;
}

std::string CALLregister(int32_t n) {
    char buf[1024];
    VMregisterText(n, buf, sizeof buf);
    return buf;
}

void CALLsetRegister(int32_t n, const std::string& text) {
    // Nothing is written past the end of GlobalVars.
    if (!VARvalid(n) || text.size() >= sizeof GlobalVars - (size_t)n * 4) return;
    char* base = reinterpret_cast<char*>(GlobalVars) + (size_t)n * 4;
    std::memcpy(base, text.c_str(), text.size() + 1);
}
