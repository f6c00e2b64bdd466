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
#include "platform/input.h"

#ifndef KD_REPLAYS_KEPT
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
    // Opt-in: with no board and name set, nothing is ever sent.
    const app::LeaderboardTarget board{start.settings.leaderboard, start.settings.playerName};
    static std::unique_ptr<app::LeaderboardClient> client;
    if (board.On()) {
        client = std::make_unique<app::LeaderboardClient>(board, directory, [](const std::string& url, const std::string& body) {
            return platform::HttpPost(url, body, "application/octet-stream");
        });
        client->SendOutbox();
        shelf.onNewRecord = [](const std::string& bytes) { client->Post(bytes); };
    }
    static app::ShellScenes shell;
    shell.shelf = &shelf;
    shell.attract = start.settings.attract;
    shell.keepsRecord = start.settings.speed == replay::kFullSpeed;
    shell.conditions = app::ConditionsOf(start.settings);
    shell.firstReplay = start.replay;
    // The sound listens to what the scenes report; it lives until after the window is gone.
    app::SoundOut sound(start.settings);
    app::TheServices().events.Listen([&sound](const scene::Event& event) { sound.Report(event); });
    return app::Run(
        [](scene::SceneResult result) { return app::MakeShellScene(result, app::TheServices().Get(), shell); },
        start.settings,
        [directory, &start](const app::Settings& settings) { app::SaveSettings(directory, app::SettingsToSave(settings, start)); },
        &app::TheServices().events, &sound, &shell.host);
}
