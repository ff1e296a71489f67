// Runs one script command's handler by name with integer and text arguments, as the
// interpreter would (arguments on the operand stack, then the handler protocol).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

struct CmdArg {
    bool text;
    int32_t value;
    std::string s;
    CmdArg(int32_t v) : text(false), value(v) {}
    CmdArg(const char* t) : text(true), value(0), s(t) {}
};

// The command's VmStatus; 0xFFFFFFFF when no command has that name.
uint32_t CALLcmd(const char* name, std::initializer_list<CmdArg> args);
// The text stored in register n (from byte 4n of GlobalVars).
std::string CALLregister(int32_t n);
void CALLsetRegister(int32_t n, const std::string& text);
