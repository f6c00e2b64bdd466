#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <algorithm>
#include <tuple>
#include <vector>

#include "app/recorded_game.h"
#include "app/replay_shelf.h"
#include "app/scene_factory.h"
#include "app/shell_title.h"
#include "app/watched_replay.h"
#include "gfx/bitmap.h"
#include "record/high_score.h"
#include "replay/format.h"
#include "replay/verify.h"
#include "tests/scene_support.h"

// The shell's side of replays: what is kept where, and the scenes that record and play them.
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Runs a scene with these keys until it asks for another; the updates it took.
int32_t RunUntilLeft(scene::Scene& scene, const scene::KeySnapshot& keys, scene::SceneResult* result,
                     int32_t limit = 100000) {
    for (int32_t update = 1; update <= limit; ++update) {
        *result = scene.Update(keys);
        if (*result != scene::kStay) return update;
    }
    return -1;
}

scene::KeySnapshot With(int key) {
    scene::KeySnapshot keys;
    keys.Press(key);
    return keys;
}

TEST(ReplayShelf, NamesSortByTimeAndTheOldestGoFirstButNeverARecordRun) {
    EXPECT_EQ(app::ReplayName("20261218-192251", 12345, false), "20261218-192251-score-00012345.kdreplay");
    EXPECT_EQ(app::ReplayName("20261218-192251", 9, true), "20261218-192251-score-00000009-record.kdreplay");
    const std::vector<std::string> names = {
        "20260102-000000-score-00000003.kdreplay", "20260101-000000-score-00000001-record.kdreplay",
        "20260101-000001-score-00000002.kdreplay", "notes.txt", "20260103-000000-score-00000004.kdreplay",
        "best-run.kdreplay"};
    EXPECT_EQ(app::ReplaysToRemove(names, 2), (std::vector<std::string>{"20260101-000001-score-00000002.kdreplay"}));
    EXPECT_EQ(app::ReplaysToRemove(names, 4), std::vector<std::string>{});
    EXPECT_EQ(app::ReplaysToRemove(names, 0).size(), 3u);
}

TEST(ReplayShelf, KeepsTheNewestAndEveryRecordRunAndTheRecordsRunBesideIt) {
    fixture::ScratchDir scratch;
    app::ReplayShelf shelf("data", 3);
    for (uint32_t score = 1; score <= 6; ++score) shelf.Keep("bytes" + std::to_string(score), score, score == 2);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator("data/replays")) kept.push_back(Read(entry.path()));
    std::sort(kept.begin(), kept.end());
    // Six games in the same second: the record run and the three newest stay.
    EXPECT_EQ(kept, (std::vector<std::string>{"bytes2", "bytes4", "bytes5", "bytes6"}));
    EXPECT_EQ(Read("data/best-run.kdreplay"), "bytes2");
    EXPECT_EQ(shelf.BestRun(), "bytes2");
}

// Two games that set the same record, one after the other (two windows on one record): the
// later equal one is kept as a game, never as the record's run, which stays the earlier.
TEST(ReplayShelf, AnEqualLaterScoreNeverReplacesTheRecordsRun) {
    fixture::ScratchDir scratch;
    app::ReplayShelf shelf("data");
    // Read back as the shelf reads them: only the score they claim matters here.
    replay::Replay run;
    run.score = 9;
    run.updates = 126;
    run.keys = {{0, 126}};
    run.digests.assign(replay::DigestCount(run.updates), 0);
    run.startState = 1;
    const std::string first = replay::Encode(run);
    run.startState = 2;
    const std::string later = replay::Encode(run);
    ASSERT_NE(first, later);
    replay::Replay decoded;
    std::string why;
    ASSERT_TRUE(replay::Decode(first, &decoded, &why)) << why;
    shelf.Keep(first, 9, true);
    std::ofstream("data/hiscore.cfg", std::ios::binary) << store::EncodeHighScore(9);
    shelf.Keep(later, 9, true);
    EXPECT_EQ(shelf.BestRun(), first);
    int records = 0;
    for (const auto& entry : fs::directory_iterator("data/replays")) {
        records += entry.path().filename().string().find("-record") != std::string::npos;
    }
    EXPECT_EQ(records, 1) << "the equal later run was named a record";
}

TEST(ReplayShelf, AShelfThatCannotWriteSaysSoAndPlayGoesOn) {
    fixture::ScratchDir scratch;
    std::ofstream("blocked") << "a file where the folder would be";
    app::ReplayShelf shelf("blocked");
    testing::internal::CaptureStderr();
    shelf.Keep("bytes", 1, true);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the replay was not kept"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line, not one a file: " << said;
    EXPECT_EQ(shelf.BestRun(), "");
}

// What --verify says of a name that holds no replay file: the reason, never a wrong one.
TEST(ReplayShelf, ReadingSaysWhyANameHoldsNoReplay) {
    fixture::ScratchDir scratch;
    fs::create_directory("folder");
    std::ofstream("replay") << "bytes";
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"replay", true, ""},
        {"absent", false, "no such file"},
        {"folder", false, "not a file"},
    };
    for (const auto& [name, read, why] : cases) {
        std::string bytes;
        std::string said = "left over";
        EXPECT_EQ(app::ReadReplayFile(name, &bytes, &said), read) << name;
        if (!read) {
            EXPECT_EQ(said, why) << name;
        }
    }
}

// A fresh run with its shelf in a scratch directory.
struct Shell {
    fixture::ScratchDir scratch;
    fixture::SceneServices& services = fixture::Services();
    app::ReplayShelf shelf{""};
    app::ShellScenes shell;
    Shell() {
        services.Reset();
        fixture::ResetRecord();
        shell.shelf = &shelf;
    }
};

// A game recorded by the shell, its replay watched by the shell: the same game.
TEST(ReplayScenes, ARecordRunIsKeptAndEnterOnTheTitleWatchesIt) {
    Shell fixture;
    auto& services = fixture.services;
    auto& shelf = fixture.shelf;
    auto& shell = fixture.shell;
    scene::SceneResult result = scene::kStay;
    {
        auto game = app::MakeShellScene(scene::kGoToGame, services.Get(), shell);
        EXPECT_EQ(RunUntilLeft(*game, {}, &result), 126);  // the worked run, a new record of 9
        // Catch-up updates of the last frame ask for the title again, and are no part of the game.
        EXPECT_EQ(game->Update({}), scene::kGoToTitle);
    }
    const replay::Verification v = replay::Verify(shelf.BestRun());
    EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
    EXPECT_EQ(v.score, 9u);
    EXPECT_TRUE(v.recordRun);
    ASSERT_EQ(std::distance(fs::directory_iterator("replays"), fs::directory_iterator()), 1);
    const uint32_t generator = services.random;

    // Enter held as the title opens is no press; pressed, it asks for the record's run.
    auto title = app::MakeShellScene(scene::kGoToTitle, services.Get(), shell);
    EXPECT_EQ(title->Update(With(vk::Return)), scene::kStay);
    EXPECT_EQ(title->Update({}), scene::kStay);
    EXPECT_EQ(title->Update(With(vk::Return)), app::kWatchBestRun);

    const auto watchFor = [&](const std::vector<scene::KeySnapshot>& first, const scene::KeySnapshot& rest) {
        auto watched = app::MakeShellScene(app::kWatchBestRun, services.Get(), shell);
        EXPECT_NE(dynamic_cast<app::WatchedReplay*>(watched.get()), nullptr);
        int32_t updates = 0;
        for (const scene::KeySnapshot& keys : first) {
            ++updates;
            if ((result = watched->Update(keys)) != scene::kStay) return updates;
        }
        return updates + RunUntilLeft(*watched, rest, &result);
    };
    EXPECT_EQ(watchFor({}, {}), 126);
    EXPECT_EQ(watchFor({{}, With(vk::Tab)}, {}), 1 + 32);  // 4x from the second update: 1 + 125 / 4 rounded up
    EXPECT_EQ(watchFor({{}, {}, With(vk::Escape)}, {}), 3);
    EXPECT_EQ(watchFor({{}, With(vk::Return)}, {}), 2);
    EXPECT_EQ(watchFor({{}, With('P'), {}, {}, {}, With('P')}, {}), 126 + 4);  // four updates paused
    EXPECT_EQ(result, scene::kGoToTitle);

    // Watching wrote nothing, saved no record and left the game's generator alone.
    EXPECT_EQ(std::distance(fs::directory_iterator("replays"), fs::directory_iterator()), 1);
    EXPECT_EQ(fixture::Record().Best(), 9u);
    EXPECT_EQ(services.random, generator);
}

TEST(ReplayScenes, ASlowOrOneButtonRunKeepsHowItWasPlayed) {
    Shell fixture;
    auto& services = fixture.services;
    auto& shelf = fixture.shelf;
    auto& shell = fixture.shell;
    scene::SceneResult result = scene::kStay;
    shell.keepsRecord = false;  // below full speed
    shell.conditions = {50, true};
    {
        auto game = app::MakeShellScene(scene::kGoToGame, services.Get(), shell);
        // The one button let go, as the shell hands it over: Down.
        scene::KeySnapshot sinking;
        sinking.Press(vk::Down);
        RunUntilLeft(*game, sinking, &result);
    }
    EXPECT_EQ(shelf.BestRun(), "");  // no record, so no record's run
    ASSERT_EQ(std::distance(fs::directory_iterator("replays"), fs::directory_iterator()), 1);
    const replay::Verification v = replay::Verify(Read(fs::directory_iterator("replays")->path()));
    EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
    EXPECT_EQ(v.flags, replay::kOneButton);
    EXPECT_FALSE(v.recordRun);  // kept, but at half speed it counts for no record
}

TEST(ReplayScenes, ATitleLeftAloneForAMinutePlaysTheRecordsRunUntilAnyKey) {
    Shell fixture;
    auto& services = fixture.services;
    auto& shell = fixture.shell;
    scene::SceneResult result = scene::kStay;

    // No record's run yet: the title just waits.
    auto title = app::MakeShellScene(scene::kGoToTitle, services.Get(), shell);
    EXPECT_EQ(RunUntilLeft(*title, {}, &result, 2 * app::kAttractUpdates), -1);
    {
        auto game = app::MakeShellScene(scene::kGoToGame, services.Get(), shell);
        RunUntilLeft(*game, {}, &result);
    }
    title = app::MakeShellScene(scene::kGoToTitle, services.Get(), shell);
    EXPECT_EQ(RunUntilLeft(*title, {}, &result), app::kAttractUpdates);
    EXPECT_EQ(result, app::kAttractMode);
    auto attract = app::MakeShellScene(app::kAttractMode, services.Get(), shell);
    EXPECT_FALSE(attract->Pausable());
    EXPECT_EQ(attract->Update({}), scene::kStay);
    EXPECT_EQ(attract->Update(With('P')), scene::kGoToTitle);  // P too is any key here

    shell.attract = false;  // attract=0 in settings.cfg
    title = app::MakeShellScene(scene::kGoToTitle, services.Get(), shell);
    EXPECT_EQ(RunUntilLeft(*title, {}, &result, 2 * app::kAttractUpdates), -1);
}

// A window closed between the touch and the title: the rest of the game reads no keys, and
// the run is kept all the same, a record's run too. Closed before the touch, nothing is kept.
TEST(ReplayScenes, AGameClosedAfterTheTouchIsKeptAsIfPlayedOut) {
    for (bool touched : {true, false}) {
        Shell fixture;
        {
            auto scene = app::MakeShellScene(scene::kGoToGame, fixture.services.Get(), fixture.shell);
            auto* game = dynamic_cast<app::RecordedGame*>(scene.get());
            ASSERT_NE(game, nullptr);
            for (int32_t update = 0; update < (touched ? 1000 : 5) && game->Game().state.hitTimer == 0; ++update) {
                ASSERT_EQ(game->Update({}), scene::kStay);
            }
            ASSERT_EQ(game->Game().state.hitTimer != 0, touched);
        }  // the window closes
        if (!touched) {
            EXPECT_FALSE(fs::exists("replays"));
            EXPECT_EQ(fixture.shelf.BestRun(), "");
            continue;
        }
        const replay::Verification v = replay::Verify(fixture.shelf.BestRun());
        EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
        EXPECT_EQ(v.score, 9u);  // the worked run of the test above, whole
        EXPECT_EQ(v.updates, 126u);
        EXPECT_TRUE(v.recordRun);
    }
}

// Paused, a watched replay looks as a paused game does: its frame dimmed and lettered, kept
// while it waits; going on draws the game again.
// The dimming and lettering over it are the shell's, as for a paused game (shell_overlays_test).
TEST(ReplayScenes, APausedReplayHoldsItsFrameAndSaysItIsPaused) {
    Shell fixture;
    fixture::UseGamePictures();
    scene::SceneResult result = scene::kStay;
    {
        auto game = app::MakeShellScene(scene::kGoToGame, fixture.services.Get(), fixture.shell);
        ASSERT_EQ(RunUntilLeft(*game, {}, &result), 126);
    }
    auto watched = app::MakeShellScene(app::kWatchBestRun, fixture.services.Get(), fixture.shell);
    gfx::Bitmap& frame = fixture::Surface();
    for (int update = 0; update < 10; ++update) {
        ASSERT_EQ(watched->Update({}), scene::kStay);
        watched->Draw();
    }
    const gfx::Bitmap paused = frame;
    fixture.services.events.seen.clear();
    for (const scene::KeySnapshot& keys : {With('P'), scene::KeySnapshot{}, scene::KeySnapshot{}}) {
        ASSERT_EQ(watched->Update(keys), scene::kStay);
        watched->Draw();
        EXPECT_EQ(frame.pixels, paused.pixels);
        EXPECT_TRUE(watched->Paused());  // and the title bar says so
    }
    ASSERT_EQ(watched->Update(With('P')), scene::kStay);
    watched->Draw();
    EXPECT_NE(frame.pixels, paused.pixels);
    EXPECT_FALSE(watched->Paused());
    // Heard as a game's pause: the pause first, the resume last.
    const std::vector<scene::Event>& heard = fixture.services.events.seen;
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front().kind, scene::EventKind::Pause);
    EXPECT_EQ(heard.back().kind, scene::EventKind::Resume);
}

}  // namespace
