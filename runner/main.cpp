#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "runner/sim.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Under a file size limit a screenshot or the record fails with a message, not a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sim::Run(args, std::cout, std::cerr);
}
