// Small fixture helpers: files written into a host folder, archives built in code.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "files/fpkwrite.h"

using Bytes = std::vector<uint8_t>;

inline Bytes FIXbytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Writes the bytes at dir/relative (slashes), creating folders on the way.
void FIXwrite(const std::string& dir, const std::string& relative, const Bytes& data);
Bytes FIXread(const std::string& hostPath);
// An archive image; fails the running test when the writer refuses.
Bytes FIXarchive(const std::string& prefix, const std::vector<FpkWriteEntry>& entries);
// A fresh game folder for this test, made current for the file layer.
std::string FIXgameFolder();
// The scrambler set as start-up sets it for the game: both modes and key words reset,
// then key word 1 the built-in one.
void FIXgameKeyWords();
// What the engine's debug printer prints (KESTREL_DEBUG=1) while f runs.
std::string FIXdebugOutput(const std::function<void()>& f);
