#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/command_ring.h"
#include "audio/player.h"
#include "audio/sequencer.h"
#include "audio/sounds.h"
#include "audio/synth.h"
#include "audio/wave_file.h"

namespace {

const char* const kHashFile = KD_SOURCE_DIR "/tests/golden/sounds.hashes";

std::vector<int16_t> Render(audio::Player& player, int32_t frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    player.Render(out.data(), frames);
    return out;
}

int32_t Peak(const std::vector<int16_t>& samples) {
    int32_t peak = 0;
    for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
    return peak;
}

// Every sound and tune, rendered alone, must hash as stored: the same samples on every
// compiler and target. KD_UPDATE_GOLDEN=1 rewrites the file instead (listen to them first).
TEST(SoundHashes, EachSoundAndTuneAsStored) {
    std::ostringstream actual;
    for (const audio::NamedRender& render : audio::RenderAll()) {
        actual << render.name << " " << audio::SampleHash(render.samples) << "\n";
    }
    const char* update = std::getenv("KD_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(kHashFile, std::ios::binary) << actual.str();
        return;
    }
    std::ifstream file(kHashFile, std::ios::binary);
    std::ostringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(expected.str(), actual.str());
}

TEST(Player, OutputDoesNotDependOnHowTheDevicePulls) {
    auto run = [](int32_t chunk) {
        audio::Player player;
        player.Apply({audio::Op::GameStart, 0});
        player.Apply({audio::Op::NearMiss, 40});
        std::vector<int16_t> all;
        for (int32_t done = 0; done < 24000; done += chunk) {
            const std::vector<int16_t> part = Render(player, std::min(chunk, 24000 - done));
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const std::vector<int16_t> whole = run(4800);
    EXPECT_GT(Peak(whole), 1000);
    for (int32_t chunk : {1, 7, 32, 480, 1200}) {
        EXPECT_TRUE(run(chunk) == whole) << "pulled " << chunk << " frames at a time";
    }
}

TEST(Player, MuteAndZeroVolumeAreSilentAndTheTuneGoesOnUnderneath) {
    audio::Player muted;
    audio::Player loud;
    for (audio::Player* p : {&muted, &loud}) p->Apply({audio::Op::Title, 0});
    muted.Apply({audio::Op::Mute, 1});
    EXPECT_EQ(Peak(Render(muted, 48000)), 0);
    Render(loud, 48000);
    muted.Apply({audio::Op::Mute, 0});
    EXPECT_TRUE(Render(muted, 9600) == Render(loud, 9600)) << "unmuted mid-tune, where the tune is by now";

    audio::Player quiet;
    quiet.Apply({audio::Op::Volume, 0});
    quiet.Apply({audio::Op::GameStart, 0});
    EXPECT_EQ(Peak(Render(quiet, 48000)), 0);
    audio::Player focusLost;
    focusLost.Apply({audio::Op::Hush, 1});
    focusLost.Apply({audio::Op::NewRecord, 0});
    EXPECT_EQ(Peak(Render(focusLost, 48000)), 0);
}

TEST(Player, PauseStopsEffectsAndHoldsTheTuneUntilResumed) {
    audio::Player paused;
    audio::Player straight;
    for (audio::Player* p : {&paused, &straight}) {
        p->Apply({audio::Op::MusicVolume, 100});
        p->Apply({audio::Op::Tune, static_cast<int32_t>(audio::Tune::Play)});
        Render(*p, 24000);
    }
    paused.Apply({audio::Op::NewRecord, 0});
    paused.Apply({audio::Op::Pause, 0});
    EXPECT_GT(Peak(Render(paused, 4800)), 0) << "the pause blip";
    EXPECT_EQ(Peak(Render(paused, 48000)), 0) << "after the blip: the fanfare stopped, the tune held";
    paused.Apply({audio::Op::Resume, 0});
    Render(paused, 9600);  // the resume blip dies away
    // Held, not restarted: it goes on from where it stood (a step later than the blip).
    EXPECT_GT(Peak(Render(paused, 24000)), 1000);
}

TEST(Player, TheTouchStopsTheTuneAndTheEndBringsTheTitleTune) {
    audio::Player player;
    player.Apply({audio::Op::GameStart, 0});
    Render(player, 48000);
    player.Apply({audio::Op::Touch, 0});
    Render(player, 24000);  // the bonk dies away
    EXPECT_EQ(Peak(Render(player, 48000)), 0);
    player.Apply({audio::Op::GameEnd, 0});
    EXPECT_GT(Peak(Render(player, 48000)), 1000);
}

TEST(Mixer, LoudVoicesClipInsteadOfWrapping) {
    audio::Mixer mixer;
    audio::Tone tone;
    tone.wave = audio::Wave::Square;
    tone.sustainMs = 50;
    for (int i = 0; i < audio::Mixer::kEffectVoices; ++i) mixer.PlayEffect(tone);
    int16_t block[2 * audio::kControlBlock];
    int32_t top = 0;
    int32_t bottom = 0;
    for (int b = 0; b < 40; ++b) {
        mixer.RenderBlock(block);
        for (int16_t v : block) top = std::max<int32_t>(top, v), bottom = std::min<int32_t>(bottom, v);
    }
    EXPECT_EQ(top, 32767);
    EXPECT_EQ(bottom, -32768);
}

TEST(Synth, PitchAndSineAreExactIntegers) {
    EXPECT_EQ(audio::NoteCentiHz(0), 44000);
    EXPECT_EQ(audio::NoteCentiHz(12), 88000);
    EXPECT_EQ(audio::NoteCentiHz(-12), 22000);
    EXPECT_NEAR(audio::NoteCentiHz(audio::Midi(60)), 26163, 2);  // middle C
    EXPECT_EQ(audio::NoteCentiHz(-36), 5500);  // A1
    for (uint32_t phase = 0; phase < 0xFFFF0000u; phase += 0x01000193u) {
        const double truth = 32767 * std::sin(phase / 4294967296.0 * 6.283185307179586);
        EXPECT_NEAR(audio::Sine(phase), truth, 32767 * 0.002) << phase;
    }
}

TEST(Sequencer, StepsReadNotesHoldsRestsAndDrumsAndCountWhatTheyCannotRead) {
    int32_t unread = 0;
    EXPECT_EQ(audio::ParseSteps("c4 h2 c44 x . -", &unread),
              (std::vector<int16_t>{60, audio::kRest, audio::kRest, audio::kRest, audio::kRest, audio::kHold}));
    EXPECT_EQ(unread, 3);
    EXPECT_EQ(audio::ParseSteps("c4 c#4 db4 - . | a4 bb3 b3 c0 k s h|g9"),
              (std::vector<int16_t>{60, 61, 61, audio::kHold, audio::kRest, 69, 58, 59, 12, 1, 2, 3, 127}));
}

TEST(Tunes, WholeBarsOnEveryTrackAndTwentySecondsBeforeARepeat) {
    for (audio::Tune tune : {audio::Tune::Title, audio::Tune::Play}) {
        const audio::Song& song = audio::SongFor(tune);
        EXPECT_EQ(song.unreadSteps, 0) << audio::TuneName(tune) << ": a token of its text is no note";
        const int32_t steps = song.StepCount();
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            const int32_t count = static_cast<int32_t>(song.tracks[t].steps.size());
            EXPECT_EQ(count % 8, 0) << audio::TuneName(tune) << " track " << t;
            EXPECT_EQ(steps % count, 0) << audio::TuneName(tune) << " track " << t;
        }
        const int32_t fastest = tune == audio::Tune::Play ? audio::PlayTempo(9) : 100;
        EXPECT_GE(int64_t{steps} * song.stepMs * 100 / fastest, 20000) << audio::TuneName(tune);
    }
}

TEST(CommandRing, InOrderDropsWhenFullAndCrossesThreads) {
    audio::CommandRing<int, 4> ring;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ring.Push(i));
    EXPECT_FALSE(ring.Push(4));
    int v = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ring.Pop(&v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(ring.Pop(&v));

    audio::CommandRing<uint32_t, 64> shared;
    constexpr uint32_t kCount = 200000;
    std::thread writer([&shared] {
        for (uint32_t i = 0; i < kCount;) {
            if (shared.Push(i)) ++i;
        }
    });
    uint32_t next = 0;
    while (next < kCount) {
        uint32_t got = 0;
        if (!shared.Pop(&got)) continue;
        ASSERT_EQ(got, next);
        ++next;
    }
    writer.join();
}

}  // namespace
