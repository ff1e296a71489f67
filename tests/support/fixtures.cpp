/*
 * Writes and reads files on the host, builds archives, and prepares the state a test needs around
 * them. FIXgameFolder makes a temporary folder from the harness the current game folder, and
 * FIXdebugOutput redirects standard error by file descriptor, so that it catches whatever is
 * printed there while its callback runs.
 */
#include "fixtures.h"
#include "harness.h"
#include "files/mask.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

void FIXwrite(const std::string& dir, const std::string& relative, const Bytes& data) {
    const std::filesystem::path p = std::filesystem::path(dir) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write((const char*)data.data(), (std::streamsize)data.size());
}

Bytes FIXread(const std::string& hostPath) {
    std::ifstream f(hostPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

Bytes FIXarchive(const std::string& prefix, const std::vector<FpkWriteEntry>& entries) {
    Bytes out;
    std::string why;
    if (!FPKbuild(prefix, entries, &out, &why)) {
        std::fprintf(stderr, "fixture archive refused: %s\n", why.c_str());
        std::abort();
    }
    return out;
}

std::string FIXgameFolder() {
    std::string dir = HARNtempDir();
    PLTsetGameFolder(dir.c_str());
    return dir;
}

void FIXgameKeyWords() {
    MASKreset();
    MASKsetMode1(0);
    MASKsetWord1(MASKsettings().word1);
}

std::string FIXdebugOutput(const std::function<void()>& f) {
    // Standard error goes into a temporary file while f runs.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = dup(2);
    if (!capture || saved < 0) std::abort();
    dup2(fileno(capture), 2);
    setenv("KESTREL_DEBUG", "1", 1);
    f();
    unsetenv("KESTREL_DEBUG");
    // Buffered text has to reach the temporary file before descriptor 2 points back at the real
    // standard error.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    // Descriptor 2 was a duplicate sharing this file's position, which the writes left at the end.
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) out += (char)c;
    std::fclose(capture);
    return out;
}
