// Stand-ins for the file layer not built yet.
#pragma once
#include <cstdint>
void MASKsetMode1(int32_t mode);
void MASKsetMode2(int32_t mode);
void MASKsetWord1(uintptr_t value);
int32_t FPKmount(const char* path, int32_t firstSlot);  // slots filled
void FPKunmountAll();

// The file API (files/fileapi.h) is served here by loose files only, with names
// matched exactly, until the file layer lands.
