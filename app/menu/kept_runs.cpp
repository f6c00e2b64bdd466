/*
 * Lists the saved runs from their file names and contents. KeptRuns walks the sorted names
 * backwards, ReadName filters them and fills in the date and record mark, and the decoded replay
 * then gives score, practice, one-button and speed. A file that fails any step is passed over
 * without a report. RunMarks shortens the result to a few marks.
 */
#include "app/menu/kept_runs.h"

#include <algorithm>

#include "app/replay_shelf.h"
#include "platform/platform.h"
#include "replay/format.h"

namespace app {

namespace {

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// "20261218-192251[.002]-score-00012345[-record].kdreplay"
bool ReadName(const std::string& name, KeptRun* run) {
    const std::string extension = kReplayExtension;
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    if (!Digits(name, 0, 8) || name[8] != '-' || !Digits(name, 9, 6)) return false;
    const size_t score = name.find("-score-");
    // In 20261218-192251-score-00012345-record.kdreplay the tag is at 15, its digits at 22 to 29,
    // and -record is looked for from 30. Text between time and tag only shifts these.
    if (score == std::string::npos || !Digits(name, score + 7, 8)) return false;
    run->when = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " + name.substr(9, 2) + ":" +
                name.substr(11, 2);
    // Eight checked digits reach 99999999 at most, so stoul cannot throw and the value fits 32
    // bits.
    run->score = static_cast<uint32_t>(std::stoul(name.substr(score + 7, 8)));
    run->record = name.find("-record", score + 15) != std::string::npos;
    return true;
}

}  // namespace

std::vector<KeptRun> KeptRuns(const std::string& directory, RunOrder order) {
    const std::string folder = platform::JoinPath(directory, kReplayFolder);
    std::vector<std::string> names = platform::FileNames(folder);
    // Names begin with date and time at a fixed width, so text order is time order.
    std::sort(names.begin(), names.end());
    std::vector<KeptRun> runs;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {  // the newest first
        KeptRun run;
        if (!ReadName(*name, &run)) continue;
        run.path = platform::JoinPath(folder, *name);
        std::string bytes;
        std::string why;
        replay::Replay replay;
        if (!ReadReplayFile(run.path, &bytes, &why) || !replay::Decode(bytes, &replay, &why)) continue;
        // The score inside the file replaces the one read from its name.
        run.score = replay.score;
        run.practice = (replay.flags & replay::kPracticeUsed) != 0;
        run.oneButton = (replay.flags & replay::kOneButton) != 0;
        run.speed = replay.speed;
        runs.push_back(run);
    }
    if (order == RunOrder::Best) {
        // Stable, so equal scores keep the newest-first order built above.
        std::stable_sort(runs.begin(), runs.end(), [](const KeptRun& a, const KeptRun& b) { return a.score > b.score; });
    }
    return runs;
}

std::string RunMarks(const KeptRun& run) {
    std::string marks;
    auto add = [&marks](const std::string& mark) { marks += (marks.empty() ? "" : " ") + mark; };
    if (run.record) add("*");
    if (run.practice) add("P");
    if (run.oneButton) add("1B");
    if (run.speed < replay::kFullSpeed) add(std::to_string(run.speed) + "%");
    return marks;
}

}  // namespace app
