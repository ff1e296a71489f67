// Engine paths onto the host's file system (see hostfs.h).
#include "platform/hostfs.h"
#include "platform/platform.h"
#include "platform/text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

struct PLTfile {
    int fd;
};

namespace {

// One cached folder listing: every name, and the names by their ASCII-folded form. The
// folder's identity and modification time tell when the listing has gone stale.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byFolded;
};
std::unordered_map<std::string, Listing> g_listings;
std::mutex g_listingsLock;  // files may be opened from the sound threads too

std::string foldAscii(const std::string& s) {
    std::string f = s;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return f;
}

// The actual name in folder dir for name: the name itself when it exists, else the one
// equal to it without regard to ASCII case. False when there is none or dir is no folder.
bool findName(const std::string& dir, const std::string& name, std::string* actual) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::lock_guard<std::mutex> hold(g_listingsLock);
    Listing& l = g_listings[dir];
    if (l.dev != st.st_dev || l.ino != st.st_ino || l.mtime.tv_sec != st.st_mtim.tv_sec ||
        l.mtime.tv_nsec != st.st_mtim.tv_nsec) {
        l.names.clear();
        l.byFolded.clear();
        l.dev = st.st_dev;
        l.ino = st.st_ino;
        l.mtime = st.st_mtim;
        if (DIR* d = opendir(dir.c_str())) {
            while (struct dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                // Names equal up to case: the smallest wins, whatever the listing order.
                auto [it, added] = l.byFolded.emplace(foldAscii(n), n);
                if (!added && n < it->second) it->second = n;
                l.names.insert(std::move(n));
            }
            closedir(d);
        }
    }
    if (l.names.count(name)) {
        *actual = name;
        return true;
    }
    auto it = l.byFolded.find(foldAscii(name));
    if (it == l.byFolded.end()) return false;
    *actual = it->second;
    return true;
}

// False when some character does not convert: such a name matches no host file (with
// replacement characters every one of them would name the same file).
bool toUtf8(const char* s, size_t n, std::string* out) {
    for (size_t i = 0; i < n; i++)
        if ((uint8_t)s[i] >= 0x80) return SJIStoUtf8Exact(s, n, out);
    out->assign(s, n);
    return true;
}

// The components of an engine path, split by characters at backslashes and slashes
// (a trail byte 0x5C stays in its character). Empty and "." components are dropped.
// False for a ".." component; *convertible says whether every component converted.
bool splitPath(const char* path, std::vector<std::string>& parts, bool* convertible) {
    parts.clear();
    *convertible = true;
    const char* p = path;
    const char* start = p;
    for (;;) {
        if (*p == 0 || *p == '\\' || *p == '/') {
            std::string c(start, (size_t)(p - start));
            if (c == "..") return false;
            if (!c.empty() && c != ".") {
                std::string u;
                if (!toUtf8(c.data(), c.size(), &u)) *convertible = false;
                parts.push_back(std::move(u));
            }
            if (*p == 0) break;
            p++;
            start = p;
            continue;
        }
        p = SJISnext(p);
    }
    return true;
}

// An absolute path or one with a drive letter.
bool rootedPath(const char* path) {
    const uint8_t c0 = (uint8_t)path[0];
    if (c0 == '\\' || c0 == '/') return true;
    return ((c0 | 0x20) >= 'a' && (c0 | 0x20) <= 'z') && path[1] == ':';
}

// The host path with every link resolved; empty when it cannot be resolved.
std::string resolved(const std::string& host) {
    char* r = realpath(host.c_str(), nullptr);
    std::string s = r ? r : "";
    std::free(r);
    return s;
}

// Whether the host path, its links resolved, lies in the game folder (its links resolved
// too); *real receives it. A link inside the game folder may lead anywhere inside it.
bool insideGame(const std::string& host, std::string* real) {
    static std::mutex lock;
    static std::string folder, root;  // the game folder last asked about, resolved
    std::string top;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (folder != PLTgameFolder()) {
            folder = PLTgameFolder();
            root = resolved(folder);
        }
        top = root;
    }
    *real = resolved(host);
    if (top.empty() || real->empty()) return false;
    if (top == "/") return true;
    return real->compare(0, top.size(), top) == 0 && (real->size() == top.size() || (*real)[top.size()] == '/');
}

enum MapMode { MAP_EXISTING, MAP_NEW_LAST };

// Host path of an engine path. MAP_NEW_LAST lets the last component be missing (it is
// then taken as given); every folder before it must exist. What the path names, or the
// folder that will hold a new last component, must lie inside the game folder with its
// links resolved (*real receives that resolved path): a link that leads out is refused.
bool mapPath(const char* path, MapMode mode, std::string& host, std::string* real = nullptr) {
    std::vector<std::string> parts;
    bool convertible;
    if (!path || rootedPath(path) || !splitPath(path, parts, &convertible) || !convertible) return false;
    host = PLTgameFolder();
    std::string holder;  // the folder of a new last component
    for (size_t i = 0; i < parts.size(); i++) {
        std::string actual;
        if (findName(host, parts[i], &actual)) {
            host += "/" + actual;
            continue;
        }
        if (mode == MAP_NEW_LAST && i + 1 == parts.size()) {
            holder = host;
            host += "/" + parts[i];
            continue;
        }
        return false;
    }
    std::string r;
    if (!insideGame(holder.empty() ? host : holder, &r)) return false;
    if (real) *real = r;
    return true;
}

bool isDirHost(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int PLTfsRefused(const char* path) {
    if (!path || rootedPath(path)) return 1;
    std::vector<std::string> parts;
    bool convertible;
    return splitPath(path, parts, &convertible) ? 0 : 1;
}

int PLTfsHostPath(const char* path, std::string* out) {
    std::string host;
    if (!mapPath(path, MAP_EXISTING, host)) return 0;
    if (out) *out = host;
    return 1;
}

PLTfile* PLTfsOpenRead(const char* path) {
    std::string host, real;
    if (!mapPath(path, MAP_EXISTING, host, &real)) return nullptr;
    // The checked name, its links resolved; one made a link since then is not followed.
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return new PLTfile{fd};
}

void PLTfsClose(PLTfile* f) {
    if (!f) return;
    close(f->fd);
    delete f;
}

int64_t PLTfsSize(PLTfile* f) {
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) return -1;
    return (int64_t)st.st_size;
}

int PLTfsSeek(PLTfile* f, uint64_t position) {
    if (!f || position > (uint64_t)INT64_MAX) return 0;
    return lseek(f->fd, (off_t)position, SEEK_SET) == (off_t)position ? 1 : 0;
}

int64_t PLTfsTell(PLTfile* f) {
    if (!f) return -1;
    return (int64_t)lseek(f->fd, 0, SEEK_CUR);
}

int PLTfsRead(PLTfile* f, void* buffer, uint32_t n) {
    if (!f) return 0;
    uint8_t* p = (uint8_t*)buffer;
    uint32_t left = n;
    while (left > 0) {
        ssize_t r = read(f->fd, p, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return 0;
        p += r;
        left -= (uint32_t)r;
    }
    return 1;
}

int PLTfsTime(PLTfile* f, uint64_t* fileTime) {
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) return 0;
    // Seconds from 1601-01-01 to 1970-01-01.
    const int64_t sec = (int64_t)st.st_mtim.tv_sec + 11644473600LL;
    if (sec < 0) return 0;
    if (fileTime) *fileTime = (uint64_t)sec * 10000000u + (uint64_t)st.st_mtim.tv_nsec / 100u;
    return 1;
}

int PLTfsIsFile(const char* path) {
    std::string host;
    struct stat st;
    return mapPath(path, MAP_EXISTING, host) && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int PLTfsIsDir(const char* path) {
    std::string host;
    return mapPath(path, MAP_EXISTING, host) && isDirHost(host) ? 1 : 0;
}

int PLTfsMakeDir(const char* path) {
    std::string host;
    if (!mapPath(path, MAP_NEW_LAST, host)) return 0;
    if (mkdir(host.c_str(), 0777) == 0) return 1;
    return isDirHost(host) ? 1 : 0;
}

bool PLTfdWriteAll(int fd, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        size -= (size_t)w;
    }
    return true;
}

namespace {
thread_local int g_writeErrno;  // why the last failed write of this thread failed

int writeFailed(int code, int error) {
    g_writeErrno = error ? error : EIO;
    return code;
}
}  // namespace

int PLTfsWrite(const char* path, const void* data, uint32_t size) {
    std::string host;
    // A folder on the way that is missing (or a name that may not be used) is ENOENT.
    if (!mapPath(path, MAP_NEW_LAST, host)) return writeFailed(PLTFS_CREATE_FAILED, ENOENT);
    if (isDirHost(host)) return writeFailed(PLTFS_CREATE_FAILED, EISDIR);
    const size_t slash = host.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
    static std::atomic<unsigned> counter;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; attempt++) {
        tmp = dir + "/" + PLTfsTempName(getpid(), counter++);
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return writeFailed(PLTFS_CREATE_FAILED, errno);
    int error = 0;
    if (!PLTfdWriteAll(fd, data, size) || fsync(fd) != 0) error = errno ? errno : EIO;
    if (close(fd) != 0 && !error) error = errno ? errno : EIO;
    if (!error && rename(tmp.c_str(), host.c_str()) != 0) error = errno ? errno : EIO;
    if (error) {
        unlink(tmp.c_str());
        return writeFailed(PLTFS_WRITE_FAILED, error);
    }
    return PLTFS_OK;
}

std::string PLTfsTempName(long pid, unsigned n) {
    return ".kestrel-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
}

namespace {
// The process id in a name made by PLTfsTempName, or 0 when the name is not one.
long tempNamePid(const char* name) {
    static const char kHead[] = ".kestrel-", kTail[] = ".tmp";
    if (std::strncmp(name, kHead, sizeof kHead - 1) != 0) return 0;
    const char* p = name + sizeof kHead - 1;
    long pid = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9' && p - digits < 10; p++) pid = pid * 10 + (*p - '0');
    if (p == digits || *p != '-' || (digits[0] == '0')) return 0;
    const char* n = ++p;
    while (*p >= '0' && *p <= '9' && p - n < 10) p++;
    if (p == n || (n[0] == '0' && p - n > 1) || std::strcmp(p, kTail) != 0) return 0;
    return pid;
}

// Whether a process of that id runs (one of another user counts as running).
bool processRuns(long pid) { return kill((pid_t)pid, 0) == 0 || errno == EPERM; }
}  // namespace

int PLTfsRemoveLeftovers(const char* folder) {
    std::string host;
    if (!folder || !folder[0]) host = PLTgameFolder();
    else if (!mapPath(folder, MAP_EXISTING, host)) return 0;
    DIR* d = opendir(host.c_str());
    if (!d) return 0;
    int removed = 0;
    while (struct dirent* e = readdir(d)) {
        const long pid = tempNamePid(e->d_name);
        if (pid <= 0 || pid == (long)getpid() || processRuns(pid)) continue;
        // Only this user's own files: another user's writer may run where this process
        // cannot see it (another machine sharing the folder). Looked at and removed
        // through the folder opened, whatever its path names by then.
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) removed++;
    }
    closedir(d);
    if (removed) PLTfsForget();
    return removed;
}

const char* PLTfsWriteReason() { return std::strerror(g_writeErrno ? g_writeErrno : EIO); }

int PLTfsDriveType(const char* path) {
    std::string host;
    if (!path || PLTfsRefused(path)) return 0;
    // The folder that holds the path, or the game folder when it does not exist yet.
    if (!mapPath(path, MAP_EXISTING, host)) host = PLTgameFolder();
    struct statfs fs;
    if (statfs(host.c_str(), &fs) != 0) return 0;
    switch ((uint32_t)fs.f_type) {
        case 0x6969u:      // NFS
        case 0x517Bu:      // SMB
        case 0xFF534D42u:  // CIFS
        case 0xFE534D42u:  // SMB2
            return 2;
        case 0x9660u:      // ISO 9660
        case 0x15013346u:  // UDF
            return 3;
        case 0x01021994u:  // tmpfs
        case 0x858458F6u:  // ramfs
            return 4;
        default:
            return 1;
    }
}

void PLTfsForget() {
    std::lock_guard<std::mutex> hold(g_listingsLock);
    g_listings.clear();
}
