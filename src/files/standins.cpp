/*
 * Serves the file API from loose files under the platform's game folder, while the mask and
 * archive calls leave a trace and do nothing more. FILEload, FILEgetTime and FILEresolve reach the
 * disk through hostPath. The first two clear FileError on entry and set it on failure.
 */
#include "files/standins.h"
#include "base/trace.h"

void MASKsetMode1(int32_t) { TRACE("MASKsetMode1"); }
void MASKsetMode2(int32_t) { TRACE("MASKsetMode2"); }
void MASKsetWord1(uintptr_t) { TRACE("MASKsetWord1"); }
int32_t FPKmount(const char*, int32_t) { TRACE("FPKmount"); return 0; }
void FPKunmountAll() { TRACE("FPKunmountAll"); }

#include "files/fileapi.h"
#include "platform/platform.h"
#include "platform/text.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

int32_t FileError;

static std::string hostPath(const char* name) {
    std::string p = SJIStoUtf8(name);
    // Backslashes are replaced after the conversion: in code page 932 the byte can be half of a
    // character, in UTF-8 it cannot.
    for (char& c : p)
        if (c == '\\') c = '/';
    return std::string(PLTgameFolder()) + "/" + p;
}

uint8_t* FILEload(const char* name, uint32_t* size, uint32_t offset, uint32_t length) {
    FileError = 0;
    FILE* f = std::fopen(hostPath(name).c_str(), "rb");
    if (!f) {
        FileError = 32;
        return nullptr;
    }
    std::fseek(f, 0, SEEK_END);
    long t = std::ftell(f);
    if (t < 0 || (uint64_t)offset > (uint64_t)t) {
        std::fclose(f);
        FileError = 33;
        return nullptr;
    }
    // Length 0 means up to the end, and a longer request is shortened: offset 80, length 50 in a
    // 100-byte file reads 20. The 64-bit sum cannot wrap.
    uint32_t n = (length == 0 || (uint64_t)offset + length > (uint64_t)t) ? (uint32_t)(t - offset) : length;
    // At least one byte is requested, since calloc may return null for size 0 and null means
    // failure here. The caller releases the block with FILEfree.
    uint8_t* block = (uint8_t*)std::calloc(n ? n : 1, 1);
    std::fseek(f, offset, SEEK_SET);
    if (std::fread(block, 1, n, f) != n) {
        std::free(block);
        std::fclose(f);
        FileError = 33;
        return nullptr;
    }
    std::fclose(f);
    if (size) *size = n;
    return block;
}

void FILEfree(void* block) { std::free(block); }

int32_t FILEgetTime(uint64_t* lastWrite, const char* name) {
    FileError = 0;
    struct stat st;
    if (stat(hostPath(name).c_str(), &st) != 0) {
        FileError = 32;
        return 0;
    }
    if (lastWrite) *lastWrite = (uint64_t)st.st_mtime;
    return 1;
}

int32_t FILEresolve(char* out, int32_t outLength, uint32_t* flags, const char* name, const char* category,
                    uint32_t) {
    if (!out || !name || outLength < 1) return 0;
    // "ScrBin" and the like: folder\name, with the category's extension when the name has none.
    std::string path = std::string(category && *category ? category : "") + (category && *category ? "\\" : "") + name;
    // "main" in "ScrBin" becomes "ScrBin\main.GKX"; a dot anywhere in the name prevents the
    // addition.
    if (category && !std::strcmp(category, "ScrBin") && !std::strchr(name, '.')) path += ".GKX";
    struct stat st;
    // Folders are refused as well as absent files; out is left untouched in both cases.
    if (stat(hostPath(path.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (flags) *flags = 0;
        return 0;
    }
    std::snprintf(out, (size_t)outLength, "%s", path.c_str());
    if (flags) *flags = 1;
    return 1;
}
