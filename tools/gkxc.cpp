// gkxc: compiles one script source (.gks, code page 932) into a compiled image (.GKX).
//   gkxc SOURCE OUTPUT
#include "script/compiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads the whole source into memory, compiles it with CMPcompile, then collects the result with
// CMPwriteImage. That second call takes no argument, so it has to follow a successful compile. A
// wrong argument count exits with 2, any other failure with 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gkxc SOURCE.gks OUTPUT.GKX\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gkxc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!CMPcompile(0, text.data(), text.size())) {
        // The message is folded onto one line to fit the file:line: form, so "a\nb\n" prints as "a
        // b".
        std::string message = Compiler.error;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        for (char& c : message)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], Compiler.errorLine, message.c_str());
        return 1;
    }
    std::vector<uint8_t> image = CMPwriteImage();
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
        // The inner block ends the stream's life, which closes the temporary file before it is
        // renamed.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size());
        if (!out) {
            std::fprintf(stderr, "gkxc: cannot write %s\n", argv[2]);
            std::remove(tmp.c_str());
            return 1;
        }
    }
    // OUTPUT is first touched here, so a failed compile or write leaves an earlier image in place.
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "gkxc: cannot write %s\n", argv[2]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
