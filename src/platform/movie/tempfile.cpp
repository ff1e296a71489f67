// The private folder of the movies' temporary copies, there while it holds any.
#include "platform/platform.h"
#include "platform/hostfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_folder;

const std::string& folder() {
    if (!g_folder.empty()) return g_folder;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kestrel-XXXXXX";
    if (mkdtemp(pattern.data())) g_folder = pattern;  // mkdtemp makes it 0700
    return g_folder;
}

// A plain name: no folder part, not "." or "..".
bool plainName(const char* name) {
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

int PLTtempCreate(const char* fileName, const void* data, size_t size, char* path, size_t cap) {
    if (!plainName(fileName) || !path || cap == 0 || (size && !data)) return 0;
    const std::string& dir = folder();
    if (dir.empty()) return 0;
    const std::string full = dir + "/" + fileName;
    if (full.size() >= cap) return 0;
    const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    bool ok = PLTfdWriteAll(fd, data, size);
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(full.c_str());
        if (rmdir(dir.c_str()) == 0) g_folder.clear();
        return 0;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 1;
}

int PLTtempDelete(const char* path) {
    if (!path || g_folder.empty()) return 0;
    const size_t n = g_folder.size();
    if (std::strncmp(path, g_folder.c_str(), n) != 0 || path[n] != '/' || !plainName(path + n + 1)) return 0;
    if (unlink(path) != 0) return 0;
    // The last copy gone, the folder goes too; the next copy makes a new one.
    if (rmdir(g_folder.c_str()) == 0) g_folder.clear();
    return 1;
}
