#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every run the replay shelf keeps, as the menu lists them: read from replays/ by name, and
// from each file's header what its name cannot say.
namespace app {

struct KeptRun {
    std::string path;
    std::string when;  // "2026-12-18 19:22", from the name
    uint32_t score = 0;
    bool record = false;
    bool practice = false;   // a practice key was pressed: the run stopped counting
    bool oneButton = false;
    uint16_t speed = 100;    // percent
};

enum class RunOrder { Newest, Best };

// The runs under directory/replays in that order (best: by score, the newer of equal scores
// first). Files that are not replays the shelf wrote, or do not read as one, are left out.
std::vector<KeptRun> KeptRuns(const std::string& directory, RunOrder order);

// "* 1B 50%": the marks of a run, short enough for a line of the list ("" for none).
std::string RunMarks(const KeptRun& run);

}  // namespace app
