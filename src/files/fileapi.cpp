#include "files/fileapi.h"
#include "base/work.h"
#include "files/fbx.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "files/path.h"
#include "platform/hostfs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int32_t FileError;

namespace {

constexpr size_t kNameMax = 259;

// A zero-byte request still gives a block, so that an empty file is no failure.
void* heapAlloc(uint32_t n, bool zero) { return zero ? std::calloc(n ? n : 1, 1) : std::malloc(n ? n : 1); }

bool isFbxName(const char* name) { return FILEcompareNames(FILEext(name), "FBX") == 0; }

// The count a part request delivers from content of total bytes; false when offset lies
// beyond it.
bool partCount(uint32_t total, uint32_t offset, uint32_t length, uint32_t* n) {
    if (offset > total) return false;
    *n = (length == 0 || (uint64_t)offset + length > total) ? total - offset : length;
    return true;
}

// An opened file or archive entry: the shared front half of every load and read.
struct Opened {
    PLTfile* h = nullptr;
    uint32_t total = 0;
    bool scrambled = false;
    ~Opened() { PLTfsClose(h); }
};

bool openName(const char* name, Opened& o) {
    if (!name || std::strlen(name) > kNameMax) {
        FileError = 32;
        return false;
    }
    o.h = FPKopen(name, &o.total);
    if (!o.h) {
        FileError = 32;
        return false;
    }
    o.scrambled = FPKlastFromArchive && FPKlastScrambled;
    return true;
}

bool skip(Opened& o, uint32_t offset) {
    if (offset == 0) return true;
    const int64_t at = PLTfsTell(o.h);
    return at >= 0 && PLTfsSeek(o.h, (uint64_t)at + offset);
}

// Mended: a scrambled entry whose trailer does not match is a failed read, not garbage.
bool unscramble(Opened& o, uint8_t* bytes, uint32_t* n) {
    if (!o.scrambled) return true;
    if (MASKremove(bytes, n, 0)) return true;
    FileError = 33;
    return false;
}

// The stored bytes of an ".FBX" name, read whole and unscrambled into a new block.
uint8_t* readStored(Opened& o, uint32_t* stored) {
    uint8_t* block = (uint8_t*)heapAlloc(o.total, false);
    if (!block) {
        FileError = 34;
        return nullptr;
    }
    *stored = o.total;
    if (!PLTfsRead(o.h, block, o.total)) {
        FileError = 33;
        std::free(block);
        return nullptr;
    }
    if (!unscramble(o, block, stored)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// The unpacked size of a stored FBX stream, 0 (FileError 1) when it is none or is more
// than a stream of that length can hold or than the engine accepts.
uint32_t unpackedSize(const uint8_t* stored, uint32_t length) {
    const uint32_t u = FBXgetSize(stored, length);
    if (u == 0 || u > FBX_MAX_UNPACKED || u > FBXmaxOutput(length)) {
        FileError = 1;
        return 0;
    }
    return u;
}

// Decodes into dst (capacity u) and moves the requested part to the front.
bool unpack(const uint8_t* stored, uint32_t length, uint8_t* dst, uint32_t u, uint32_t offset, uint32_t want,
            uint32_t* n) {
    uint32_t produced = 0;
    if (!FBXdecode(dst, u, stored, length, &produced)) {  // mended: a broken stream fails
        FileError = 1;
        return false;
    }
    if (!partCount(produced, offset, want, n)) {
        FileError = 33;
        return false;
    }
    if (offset) std::memmove(dst, dst + offset, *n);
    return true;
}

// Where the delivered bytes go: a new heap block, or the caller's buffer of known capacity.
struct Destination {
    uint8_t* buffer;
    uint32_t capacity;
    uint64_t limit = UINT64_MAX;  // the most a load may take, checked before reading
    uint8_t* block = nullptr;     // the block taken for a load

    bool allows(uint64_t n) const {
        if (n <= limit) return true;
        FileError = 34;
        return false;
    }
    uint8_t* take(uint32_t n, bool zero, int32_t noMemoryError) {
        if (buffer) {
            // Mended: the caller's buffer size is known and never overrun.
            if (n <= capacity) return buffer;
            FileError = 34;
            return nullptr;
        }
        block = (uint8_t*)heapAlloc(n, zero);
        if (!block) FileError = noMemoryError;
        return block;
    }
    void drop() {
        std::free(block);
        block = nullptr;
    }
};

// The FBX path: the stored bytes read whole, unscrambled and unpacked; the destination
// must take the whole unpacked content whatever part is asked for.
bool deliverFbx(Opened& o, uint32_t offset, uint32_t length, Destination& d, uint32_t* n) {
    uint32_t stored;
    if (!d.allows(o.total)) return false;
    uint8_t* src = readStored(o, &stored);
    if (!src) return false;
    const uint32_t u = unpackedSize(src, stored);
    WORKcharge((uint64_t)stored + u);
    uint8_t* dst = u && d.allows(u) ? d.take(u, false, 1) : nullptr;
    const bool ok = dst && unpack(src, stored, dst, u, offset, length, n);
    std::free(src);
    if (!ok) d.drop();
    return ok;
}

// The shared worker of load and read: the name's bytes (or the part asked for) into the
// destination, with *n the count delivered.
bool deliver(const char* name, uint32_t offset, uint32_t length, Destination& d, uint32_t* n) {
    Opened o;
    if (!openName(name, o)) return false;
    if (isFbxName(name)) return deliverFbx(o, offset, length, d, n);
    // Mended: an offset beyond the content fails instead of reading before it.
    if (!partCount(o.total, offset, length, n) || !skip(o, offset)) {
        FileError = 33;
        return false;
    }
    uint8_t* dst = d.allows(*n) ? d.take(*n, true, 34) : nullptr;
    if (!dst) return false;
    WORKcharge(*n);
    // Mended: a short read is a failure, not a zero-padded success.
    if (!PLTfsRead(o.h, dst, *n)) {
        FileError = 33;
        d.drop();
        return false;
    }
    if (!unscramble(o, dst, n)) {
        d.drop();
        return false;
    }
    return true;
}

uint8_t* load(const char* name, uint32_t* size, uint32_t offset, uint32_t length, uint64_t limit) {
    FileError = 0;
    Destination d{nullptr, 0, limit};
    uint32_t n = 0;
    if (!deliver(name, offset, length, d, &n)) return nullptr;
    if (size) *size = n;
    return d.block;
}

}  // namespace

uint8_t* FILEload(const char* name, uint32_t* size, uint32_t offset, uint32_t length) {
    return load(name, size, offset, length, UINT64_MAX);
}

uint8_t* FILEloadAtMost(const char* name, uint32_t* size, uint64_t limit) { return load(name, size, 0, 0, limit); }

int32_t FILEread(const char* name, void* buffer, uint32_t capacity, uint32_t* size, uint32_t offset,
                 uint32_t length) {
    FileError = 0;
    uint8_t dummy;
    // A null buffer holds nothing; the dummy only marks the destination as the caller's.
    Destination d{buffer ? (uint8_t*)buffer : &dummy, buffer ? capacity : 0};
    uint32_t n = 0;
    if (!deliver(name, offset, length, d, &n)) return 0;
    if (size) *size = n;
    return 1;
}

void FILEfree(void* block) { std::free(block); }

namespace {
const char* g_saveReason = "";
}

int32_t FILEsave(const char* name, const void* data, uint32_t size) {
    FileError = 0;
    g_saveReason = "";
    if (!name || std::strlen(name) > kNameMax || (!data && size)) {
        FileError = 48;
        g_saveReason = std::strerror(name && (data || !size) ? ENAMETOOLONG : EINVAL);
        return 0;
    }
    WORKcharge(size + 4 * kWorkPerHostLookup);  // a temporary file, written and renamed
    // Mended: written to a temporary name and renamed over the old file.
    const int result = PLTfsWrite(name, data, size);
    if (result == PLTFS_OK) return 1;
    FileError = result == PLTFS_CREATE_FAILED ? 48 : 49;
    g_saveReason = PLTfsWriteReason();
    return 0;
}

const char* FILEsaveReason() { return g_saveReason; }

int32_t FILEdelete(const char* name) {
    std::string host;
    if (!name || PLTfsRefused(name) || !PLTfsIsFile(name) || !PLTfsHostPath(name, &host)) return 0;
    const int32_t ok = std::remove(host.c_str()) == 0;
    PLTfsForget();
    return ok;
}

int32_t FILEgetTime(uint64_t* lastWrite, const char* name) {
    FileError = 0;
    Opened o;
    if (!openName(name, o)) return 0;
    uint64_t t;
    if (!PLTfsTime(o.h, &t)) {
        FileError = 33;
        return 0;
    }
    if (lastWrite) *lastWrite = t;
    return 1;
}

void* MEMrealloc(void*, uint32_t flags, void* block, uint32_t oldSize, uint32_t newSize) {
    if (flags & MEM_INPLACE) {
        // This heap cannot grow a block where it stands; shrinking keeps it as it is.
        return block && newSize <= oldSize ? block : nullptr;
    }
    void* fresh = heapAlloc(newSize, (flags & MEM_ZEROFILL) != 0);
    if (!fresh) return nullptr;  // mended: the old block stays the caller's
    if (block) {
        std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
        std::free(block);
    }
    return fresh;
}
