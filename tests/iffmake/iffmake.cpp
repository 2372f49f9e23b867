// iffmake: writes the project's own sample picture, a 320 x 200 ILBM of 5 planes with a
// 32-colour map and ByteRun1 rows.
//
//   iffmake OUT.iff
#include <cstdio>

#include "support/SamplePicture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iffmake OUT.iff\n");
        return 2;
    }
    const iff::Bytes file = sample::file();
    std::FILE* out = std::fopen(argv[1], "wb");
    bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    written = out != nullptr && std::fclose(out) == 0 && written;
    if (!written)
        std::fprintf(stderr, "iffmake: cannot write %s\n", argv[1]);
    return written ? 0 : 1;
}
