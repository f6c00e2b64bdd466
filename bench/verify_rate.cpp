// bench_verify_rate DIR [SECONDS]: the server's verifier alone, on one thread, over the replays
// in DIR (kd_make_replays' runs, as bench/server_figures.sh posts them), each verified in turn
// for SECONDS (5): "verified N in S s: R a second on one core". The ceiling a server's posts
// per core are measured against: the re-play alone, as the server's verifier makes it (read,
// played on the rules), without the game's key the server also takes from the file it read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay/verify.h"
#include "server/replay_check.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_verify_rate DIR [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("run-", 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (files.empty()) {
        std::fprintf(stderr, "bench_verify_rate: no run-*.kdreplay in %s\n", argv[1]);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    size_t done = 0, verified = 0;
    double elapsed = 0;
    while (elapsed < seconds) {
        const replay::Verdict verdict = replay::Verify(files[done % files.size()], server::kMaxUpdates, true).verdict;
        verified += verdict == replay::Verdict::Verified ? 1 : 0;
        ++done;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf("verified %zu (%zu good) in %.1f s: %.0f a second on one core\n", done, verified, elapsed,
                static_cast<double>(done) / elapsed);
    return verified == done ? 0 : 1;
}
