#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/leaderboard.h"
#include "app/scene_factory.h"
#include "app/sound_out.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "replay/daily.h"

#ifndef KD_REPLAYS_KEPT
// A build can define its own number of replays to keep.
#define KD_REPLAYS_KEPT 50
#endif

int main(int argc, char** argv) {
    const app::StartUp start = app::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!start.runGame) platform::UseStartingConsole();
    std::fputs(start.out.c_str(), stdout);
    std::fputs(start.err.c_str(), stderr);
    if (!start.runGame) return start.status;
    const std::string directory = start.settingsDirectory;
    platform::UsePadMappings(platform::JoinPath(directory, "gamecontrollerdb.txt"));
    static app::ReplayShelf shelf(directory, KD_REPLAYS_KEPT);
    // Opt-in: with no board and name set, nothing is ever sent. The menu may name either later
    // in the run: a record's run goes to the board the settings name when it is kept.
    static std::string clientDirectory = directory;
    static std::unique_ptr<app::LeaderboardClient> client;
    static app::LeaderboardTarget clientTarget;
    static auto clientFor = [](const app::LeaderboardTarget& target) -> app::LeaderboardClient* {
#ifdef __EMSCRIPTEN__
        // The page has no threads for the client's: its own script posts the record's run with
        // fetch(), by the same rules (web/index.html).
        (void)target;
        return nullptr;
#else
        if (!target.On()) return nullptr;
        if (client == nullptr || target.url != clientTarget.url || target.name != clientTarget.name) {
            clientTarget = target;
            client = std::make_unique<app::LeaderboardClient>(target, clientDirectory, [](const std::string& url, const std::string& body) {
                return platform::HttpPost(url, body, "application/octet-stream");
            });
        }
        return client.get();
#endif
    };
    if (app::LeaderboardClient* first = clientFor({start.settings.leaderboard, start.settings.playerName})) {
        first->SendOutbox();
    }
    static app::ShellScenes shell;
    shell.shelf = &shelf;
    shell.attract = start.settings.attract;
    shell.keepsRecord = start.settings.speed == replay::kFullSpeed;
    shell.conditions = app::ConditionsOf(start.settings);
    shell.firstReplay = start.replay;
    // The day is read once, as the game starts: a run begun before midnight UTC is that day's.
    shell.today = replay::DayOfUnixTime(platform::UtcSeconds());
    shell.conditions.daily = start.daily;
    shell.conditions.day = shell.today;
    shell.ghost = start.ghost;
    shell.dailyGhost = start.settings.ghost;
    shell.httpGet = [](const std::string& url) { return platform::HttpGet(url); };
#ifdef __EMSCRIPTEN__
    shell.httpLater = {platform::HttpGetStart, platform::HttpGetTake, platform::HttpGetForget};
#endif
    // The settings as last saved: a run kept as the window closes still finds its board.
    static app::Settings saved = start.settings;
    shelf.onNewRecord = [](const std::string& bytes) {
        if (app::LeaderboardClient* poster = clientFor({saved.leaderboard, saved.playerName})) poster->Post(bytes);
    };
    // The run's services: the record beside the settings, the generator, the events, the
    // pictures. Static, as the rest, because the page's main loop outlives main().
    static app::RunServices services(directory);
    static app::SettingsFile settingsFile = start.settingsFile;  // saved by the keys and the menu
    // The sound listens to what the scenes report; it lives until after the window is gone.
    app::SoundOut sound(start.settings);
    services.events.Listen([&sound](const scene::Event& event) { sound.Report(event); });
    return app::Run(
        [](scene::SceneResult result, gfx::Bitmap& surface) {
            return app::MakeShellScene(result, services.Get(surface), shell);
        },
        start.settings,
        [&start](const app::Settings& settings) {
            saved = settings;
            settingsFile.Save(app::SettingsToSave(settings, start));
        },
        &services.events, &sound, &shell.host);
}
