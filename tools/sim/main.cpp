/*
 * Passes the arguments, without the program name, to sim::Run and returns its result as the exit
 * code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/sim/sim.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sim::Run(args, std::cout, std::cerr);
}
