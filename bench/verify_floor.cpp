// The floor for the whole --verify process (bench/verify_figures.sh): the least a program can
// be that runs the same check on a file, with nothing of the runner around it.
//   verify_floor FILE
#include <cstdio>
#include <string>

#include "replay/verify.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    const replay::Verification v = replay::Verify(bytes);
    std::printf("verified: score %u in %u updates\n", v.score, v.updates);
    return v.verdict == replay::Verdict::Verified ? 0 : 1;
}
