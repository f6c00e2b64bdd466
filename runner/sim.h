#pragma once

#include <ostream>
#include <string>
#include <vector>

// kippeldash-sim: the game's own loop, pacer and scenes on the headless platform: no window,
// a virtual clock, the keys from a script. It reads and writes "hiscore.cfg" in the current
// directory like the game.
namespace sim {

// Runs with these arguments (the program name left out). The trace goes to `out`, messages
// to `err`. Returns the exit status: 0 done, 1 a screenshot could not be written or its
// update was never drawn, 2 bad arguments (nothing is run).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sim
