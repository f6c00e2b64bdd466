/*
 * Drives players and mixers by hand: a test applies commands or starts tones, pulls samples into a
 * vector and measures them by hash, peak, largest step, mean, loudness or amplitude at one
 * frequency. Players and mixers keep their state between pulls, so a render whose result is
 * dropped still moves time on, and the order of commands and pulls is part of each test.
 * Comparisons use a fresh instance for each run, or pull two of them equally far. The later tests
 * check the parts underneath without a player: pitch and sine, the step text of tunes, and the
 * ring that carries commands between threads.
 */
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

// Adjacent literals are joined at compile time, so KD_SOURCE_DIR has to be a string literal
// itself. The one path serves for reading and for rewriting.
const char* const kHashFile = KD_SOURCE_DIR "/tests/golden/sounds.hashes";

// The buffer holds two interleaved values a frame, left then right, so 24000 frames give 48000
// values. The count must not be negative, as the cast to size_t would turn it into a huge size.
std::vector<int16_t> Render(audio::Player& player, int32_t frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    player.Render(out.data(), frames);
    return out;
}

// Works in 32 bits, where the magnitude of -32768 still fits. Both sides count, and an empty
// buffer gives 0, so a check for silence means something only on a buffer that has samples.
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
        // One line a sound, in the order RenderAll gives them: a rename or a change of order fails
        // the comparison just as a changed sample does.
        actual << render.name << " " << audio::SampleHash(render.samples) << "\n";
    }
    const char* update = std::getenv("KD_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites; an empty variable or any other value compares as usual.
    if (update != nullptr && std::string(update) == "1") {
        // Binary here and in the read below, so that no platform translates the line ends and the
        // texts compare byte for byte. The temporary stream is flushed and closed at the end of
        // the statement.
        std::ofstream(kHashFile, std::ios::binary) << actual.str();
        return;
    }
    std::ifstream file(kHashFile, std::ios::binary);
    std::ostringstream expected;
    // A file that cannot be opened leaves expected empty, so the test then fails with the whole
    // actual text as the difference.
    expected << file.rdbuf();
    EXPECT_EQ(expected.str(), actual.str());
}

TEST(Player, OutputDoesNotDependOnHowTheDevicePulls) {
    // Each chunk size gets a new player with the same commands, so the runs differ in nothing but
    // the pulls. The last pull is cut to what remains: at 7 frames a time, 3428 pulls make 23996
    // frames and the last one takes 4.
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
    // Without this, a player that gave nothing but silence would pass the comparisons below.
    EXPECT_GT(Peak(whole), 1000);
    for (int32_t chunk : {1, 7, 32, 480, 1200}) {
        EXPECT_TRUE(run(chunk) == whole) << "pulled " << chunk << " frames at a time";
    }
}

TEST(Player, MuteAndZeroVolumeAreSilentAndTheTuneGoesOnUnderneath) {
    audio::Player muted;
    audio::Player loud;
    for (audio::Player* p : {&muted, &loud}) p->Apply({audio::Op::Title, 0});
    // The tune has been started but no frame pulled yet, so the mute must hold from the very first
    // sample: the check asks for exact zeros, not for a fade.
    muted.Apply({audio::Op::Mute, 1});
    EXPECT_EQ(Peak(Render(muted, 48000)), 0);
    // Both players must be pulled equally far, 48000 and then 4800 frames, or the two stretches
    // compared below would come from different places in the tune.
    Render(loud, 48000);
    muted.Apply({audio::Op::Mute, 0});
    Render(loud, 4800);
    Render(muted, 4800);  // the unmute's ramp, and the DC blocker settling
    const std::vector<int16_t> a = Render(muted, 9600);
    const std::vector<int16_t> b = Render(loud, 9600);
    int32_t apart = 0;
    for (size_t i = 0; i < a.size(); ++i) apart = std::max(apart, std::abs(a[i] - b[i]));
    EXPECT_LE(apart, 2) << "unmuted mid-tune, where the tune is by now";
    EXPECT_GT(Peak(a), 1000);

    audio::Player quiet;
    // The volume is set before the sound starts, and the hush further down likewise, so again not
    // one sample may differ from zero.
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
    // The fanfare starts just before the pause, so that the pause finds both an effect to stop and
    // a tune to hold.
    paused.Apply({audio::Op::NewRecord, 0});
    paused.Apply({audio::Op::Pause, 0});
    EXPECT_GT(Peak(Render(paused, 4800)), 0) << "the pause blip";
    // Exact zeros are asked for, so the blip has to be over within the 4800 frames pulled above.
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
    // A whole second of exact zeros: a tune merely turned down, or one that came back by itself,
    // would show here.
    EXPECT_EQ(Peak(Render(player, 48000)), 0);
    player.Apply({audio::Op::GameEnd, 0});
    EXPECT_GT(Peak(Render(player, 48000)), 1000);
}

// RenderBlock fills exactly kControlBlock frames, so lengths are counted in blocks here, where a
// player takes any number of frames. The pointer moves on by two values a frame.
std::vector<int16_t> RenderMixer(audio::Mixer& mixer, int32_t blocks) {
    std::vector<int16_t> out(2 * static_cast<size_t>(blocks) * audio::kControlBlock);
    for (int32_t b = 0; b < blocks; ++b) mixer.RenderBlock(out.data() + 2 * static_cast<size_t>(b) * audio::kControlBlock);
    return out;
}

// A tone with a short attack and three seconds of sustain, so that its level stands still while a
// test measures it. The pitch is in hundredths of a hertz: 44000 is 440 Hz. Fields not set here
// keep the defaults of Tone.
audio::Tone Held(audio::Wave wave, int32_t centiHz, int32_t volume) {
    audio::Tone tone;
    tone.wave = wave;
    tone.centiHz = centiHz;
    tone.attackMs = 5;
    tone.sustainMs = 3000;
    tone.volume = volume;
    return tone;
}

// The largest step from one sample to the next, on the left.
int32_t LargestStep(const std::vector<int16_t>& s) {
    int32_t step = 0;
    // Left samples lie at the even indexes, so i - 2 is the one before on the same side. The
    // difference is taken as int, where even a full swing of 65535 fits. Fewer than two frames
    // give 0.
    for (size_t i = 2; i < s.size(); i += 2) step = std::max(step, std::abs(s[i] - s[i - 2]));
    return step;
}

// The amplitude at a frequency (a single-bin DFT over the left side), 0..32768.
double AmplitudeAt(const std::vector<int16_t>& s, double hz) {
    // Correlating with both a cosine and a sine makes the result independent of the phase the tone
    // happens to have.
    double re = 0, im = 0;
    const size_t n = s.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        re += s[2 * i] * std::cos(6.283185307179586 * hz * i / audio::kSampleRate);
        im += s[2 * i] * std::sin(6.283185307179586 * hz * i / audio::kSampleRate);
    }
    // A sine of amplitude A at hz gives a correlation of about A * n / 2, which the factor 2 / n
    // brings back to A. The buffer must not be empty. The longer it is, the less a neighbouring
    // tone leaks in, which is why the callers render 1500 blocks.
    return 2 * std::sqrt(re * re + im * im) / n;
}

TEST(Mixer, LoudVoicesAreHeldUnderTheCeilingNeverClippedOrWrapped) {
    audio::Mixer mixer;
    // The same pitch on every effect voice at full volume, with no block rendered in between, so
    // that they pile up well past what one voice gives.
    for (int i = 0; i < audio::Mixer::kEffectVoices; ++i) mixer.PlayEffect(Held(audio::Wave::Square, 22000, 255));
    mixer.SetGain(audio::Bus::Effects, audio::kMaxGain);
    const std::vector<int16_t> out = RenderMixer(mixer, 200);
    const int32_t top = *std::max_element(out.begin(), out.end());
    const int32_t bottom = *std::min_element(out.begin(), out.end());
    // Both ends are checked, since a sum that wrapped would come out with the opposite sign.
    EXPECT_LE(top, audio::Mixer::kCeiling);
    EXPECT_GE(bottom, -audio::Mixer::kCeiling);
    EXPECT_GT(top, audio::Mixer::kCeiling * 9 / 10) << "limited, not silenced";
}

TEST(Mixer, PulsesOfAnyDutyHoldNoDC) {
    // A plain pulse between +A and -A has a mean of (2 * duty - 1) * A: nothing at 50 %, but -A /
    // 2 at 25 %. The uneven duties are therefore the ones that show whether the offset is taken
    // out.
    for (int32_t duty : {12, 25, 50, 75}) {
        audio::Mixer mixer;
        audio::Tone tone = Held(audio::Wave::Square, 26163, 200);
        tone.duty = duty;
        mixer.PlayEffect(tone);
        RenderMixer(mixer, 100);  // past the attack
        const std::vector<int16_t> out = RenderMixer(mixer, 1500);
        double sum = 0;
        for (size_t i = 0; i < out.size(); i += 2) sum += out[i];
        // The mean of the left side may be at most about 33 of 32768. Over 1500 blocks, the
        // unfinished period at the end hardly moves it.
        EXPECT_LT(std::abs(sum / (out.size() / 2)), 32768 * 0.001) << duty << " %";
        EXPECT_GT(Peak(out), 5000) << duty << " %";
    }
}

// A change of gain, a hold or its release moves in a ramp: no sample steps further than the
// wave itself does. A sine's own steps are small, so a cut in one sample would show.
TEST(Mixer, GainChangesHoldsAndReleasesRampWithoutASingleStep) {
    // The name does more than label a failure: the loop below picks the set-up and the extra
    // checks by comparing it, so renaming a case changes what is tested.
    struct Case {
        const char* name;
        void (*change)(audio::Mixer&);
    };
    const Case cases[] = {
        {"mute", [](audio::Mixer& m) { m.SetMasterGain(0); }},
        {"unmute", [](audio::Mixer& m) { m.SetMasterGain(audio::kUnity); }},
        {"volume down", [](audio::Mixer& m) { m.SetGain(audio::Bus::Music, audio::kUnity / 8); }},
        {"volume up", [](audio::Mixer& m) { m.SetGain(audio::Bus::Music, audio::kUnity * 2); }},
        {"pause (hold)", [](audio::Mixer& m) { m.Hold(audio::Bus::Music, true); }},
        {"resume", [](audio::Mixer& m) { m.Hold(audio::Bus::Music, false); }},
    };
    for (const Case& c : cases) {
        audio::Mixer mixer;
        mixer.PlayMusic(0, Held(audio::Wave::Sine, 44000, 255), 0, 3000, 256);
        // These two cases begin silent, so they are silenced before the first block, and the
        // steady stretch has no steps to measure the wave by.
        const bool fromSilence = std::string(c.name) == "unmute" || std::string(c.name) == "resume";
        if (std::string(c.name) == "unmute") mixer.SetMasterGain(0);
        if (std::string(c.name) == "resume") mixer.Hold(audio::Bus::Music, true);
        const std::vector<int16_t> steady = RenderMixer(mixer, 100);
        c.change(mixer);
        const std::vector<int16_t> after = RenderMixer(mixer, 200);
        // The wave's own largest step, taken from whichever side is louder: after the change for a
        // rise, before it for a fall. From silence only the later stretch counts.
        const int32_t own = fromSilence ? LargestStep(after) : std::max(LargestStep(steady), LargestStep(after));
        // Shows that the sine is really loud: at 440 Hz and 48000 frames a second its steepest
        // step is about 0.058 of the amplitude, so 1000 needs an amplitude above 17000.
        EXPECT_GT(own, 1000) << c.name;
        // Across the change: the last steady sample to the first ones after it, and within.
        std::vector<int16_t> across(steady.end() - 64, steady.end());
        // The last 32 steady frames and twelve blocks after the change, so that the seam between
        // the two renders is measured too.
        across.insert(across.end(), after.begin(), after.begin() + 2 * 12 * audio::kControlBlock);
        // Five per cent of slack in whole numbers: a wave stepping by 1800 may step by 1890 across
        // the change.
        EXPECT_LE(LargestStep(across), own + own / 20) << c.name;
        // The last 40 of the 200 blocks, so a fade and its tail have 160 blocks to reach exact
        // zero.
        const std::vector<int16_t> settled(after.end() - 2 * 40 * audio::kControlBlock, after.end());
        if (std::string(c.name) == "mute" || std::string(c.name) == "pause (hold)") {
            EXPECT_EQ(Peak(settled), 0) << c.name << ": silent once the ramp and the DC blocker's tail are over";
        }
    }
}

// A square's edge is band-limited: pausing and muting the game step no further than it.
TEST(Player, PauseAndMuteStepNoFurtherThanASquaresEdge) {
    for (audio::Op op : {audio::Op::Pause, audio::Op::Mute}) {
        audio::Player player;
        player.Apply({audio::Op::MusicVolume, 100});
        player.Apply({audio::Op::Tune, static_cast<int32_t>(audio::Tune::Play)});
        const std::vector<int16_t> steady = Render(player, 48000);
        player.Apply({op, 1});
        // The 960 frames after a pause also hold the start of its blip, which has to keep within
        // the same bound as the tune's cut.
        const std::vector<int16_t> after = Render(player, 960);
        std::vector<int16_t> across(steady.end() - 64, steady.end());
        across.insert(across.end(), after.begin(), after.end());
        EXPECT_LE(LargestStep(across), LargestStep(steady)) << audio::OpName(op);
    }
}

// Ten presses of '-' from the default volume: even steps of 3 dB down to the lowest, then
// silence.
TEST(Player, VolumeStepsAreEvenInDecibelsDownToSilence) {
    // The root mean square over two seconds and both sides, each volume on a new player so that
    // every level is measured on the same stretch of the title tune.
    auto level = [](int32_t volume) {
        audio::Player player;
        player.Apply({audio::Op::Volume, volume});
        player.Apply({audio::Op::Title, 0});
        const std::vector<int16_t> out = Render(player, 96000);
        double sum = 0;
        for (int16_t v : out) sum += static_cast<double>(v) * v;
        return std::sqrt(sum / out.size());
    };
    int32_t volume = 80;
    double before = level(volume);
    for (int press = 1; press <= 10; ++press) {
        // From 80 the eighth press reaches 0, and the clamp keeps the last two presses there.
        const int32_t next = std::max(0, volume - 10);
        const double now = level(next);
        if (next == 0) {
            EXPECT_EQ(now, 0) << "press " << press << ": silent at 0";
        } else {
            // A step of -3 dB means 0.708 times the level before. Seven such steps lead from 80
            // down to 10, 21 dB in all.
            EXPECT_NEAR(20 * std::log10(now / before), -3.0, 0.15) << "press " << press << ": volume " << next;
            EXPECT_GT(now, 20) << "volume " << next << " is still heard";
        }
        // Silence never becomes the level to compare with, as a ratio to zero has no decibels.
        if (next > 0) before = now;
        volume = next;
    }
    EXPECT_EQ(audio::VolumeGain(100), audio::kUnity);
    // Two steps below 100 is 6 dB, which is half the gain.
    EXPECT_EQ(audio::VolumeGain(80), audio::kUnity / 2);
    EXPECT_EQ(audio::VolumeGain(0), 0);
}

// Every effect voice busy: a new effect takes the one started longest ago, never a named one;
// paused, nothing is left ringing once the release and the blip are over.
TEST(Mixer, AllEffectVoicesBusyTheOldestGivesWayAndAPauseLeavesNothingRinging) {
    audio::Mixer mixer;
    constexpr int32_t kFree = audio::Mixer::kEffectVoices - audio::Mixer::kNamedVoices;
    // Pitches 100 Hz apart, so that each voice can be measured by itself. The row would reach the
    // named voice's 2500 Hz at i = 22, so kFree must stay below 21 for that voice to keep a pitch
    // of its own.
    auto hz = [](int32_t i) { return 300.0 + 100.0 * i; };
    mixer.PlayEffectOn(0, Held(audio::Wave::Sine, 250000, 40));
    for (int32_t i = 0; i < kFree; ++i) {
        mixer.PlayEffect(Held(audio::Wave::Sine, static_cast<int32_t>(hz(i) * 100), 40));
        // A block between the starts sets the voices apart in time, so that the oldest is plainly
        // i = 0 and the next i = 1.
        RenderMixer(mixer, 1);
    }
    mixer.PlayEffect(Held(audio::Wave::Sine, static_cast<int32_t>(hz(kFree) * 100), 40));
    mixer.PlayEffect(Held(audio::Wave::Sine, static_cast<int32_t>(hz(kFree + 1) * 100), 40));
    // Gives the two voices that were taken time to fade before the measurement begins.
    RenderMixer(mixer, 40);
    const std::vector<int16_t> out = RenderMixer(mixer, 1500);
    EXPECT_LT(AmplitudeAt(out, hz(0)), 50) << "the oldest gave way";
    EXPECT_LT(AmplitudeAt(out, hz(1)), 50) << "then the next oldest";
    // Those left of the first round and the two newcomers. The limits lie tenfold apart, 50 for
    // gone and 500 for heard, so leakage between neighbours cannot blur the answer.
    for (int32_t i = 2; i < kFree + 2; ++i) EXPECT_GT(AmplitudeAt(out, hz(i)), 500) << hz(i) << " Hz";
    EXPECT_GT(AmplitudeAt(out, 2500), 500) << "the named voice is never taken";

    // A pause made by hand on the bare mixer: effects are released and so end, while music is held
    // and so keeps its place.
    mixer.Release(audio::Bus::Effects);
    mixer.PlayMusic(0, Held(audio::Wave::Square, 44000, 200), 0, 3000, 256);
    RenderMixer(mixer, 20);
    mixer.Hold(audio::Bus::Music, true);
    RenderMixer(mixer, 200);  // the fade, the release, the DC blocker's tail
    // Voice indexes put the music voices first, and the effect voices follow up to kVoices.
    for (int32_t v = audio::Mixer::kMusicVoices; v < audio::Mixer::kVoices; ++v) {
        EXPECT_FALSE(mixer.VoiceActive(v)) << "effect voice " << v;
    }
    EXPECT_TRUE(mixer.VoiceActive(0)) << "the tune's voice is held, not let go";
    // The held voice is still active, yet must add nothing at all to the output.
    EXPECT_EQ(Peak(RenderMixer(mixer, 1500)), 0);
}

// Past its sixteenth bar a tune starts again: its second round sounds as its first did.
TEST(Tunes, ATuneGoesRoundAgainAfterItsLastBar) {
    for (audio::Tune tune : {audio::Tune::Title, audio::Tune::Play}) {
        const audio::Song& song = audio::SongFor(tune);
        // The length of a round in frames: 128 steps of 200 ms, say, at 48 samples a millisecond
        // would be 1228800. Rendering exactly this many makes the second buffer begin where the
        // tune begins again.
        const int32_t round = song.StepCount() * song.stepMs * audio::kSamplesPerMs;
        audio::Player player;
        player.Apply({audio::Op::MusicVolume, 100});
        player.Apply({audio::Op::Tune, static_cast<int32_t>(tune)});
        const std::vector<int16_t> first = Render(player, round);
        const std::vector<int16_t> second = Render(player, round);
        // The loudness of each 20 ms, round against round, past the first bar.
        auto envelope = [](const std::vector<int16_t>& s) {
            std::vector<double> e;
            // Starts one second in and moves by 960 frames; a last window that is not full is
            // dropped. Both rounds have the same length, so their envelopes match index by index.
            for (size_t at = 2 * 48000; at + 2 * 960 <= s.size(); at += 2 * 960) {
                double sum = 0;
                for (size_t i = at; i < at + 2 * 960; ++i) sum += static_cast<double>(s[i]) * s[i];
                e.push_back(std::sqrt(sum / 1920));
            }
            return e;
        };
        const std::vector<double> a = envelope(first);
        const std::vector<double> b = envelope(second);
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
        // The cosine between the two envelopes: 1 when they have the same shape, whatever their
        // scale. Comparing loudness rather than samples lets the waves stand at another phase in
        // the second round. As the scale cancels out, the peak below checks that it is still loud.
        EXPECT_GT(ab / std::sqrt(aa * bb), 0.99) << audio::TuneName(tune);
        EXPECT_GT(Peak(second), 3000) << audio::TuneName(tune) << ": still playing";
    }
}

// The near miss: one cue a tree, when it has gone by, however many updates scored; none for a
// tree that scored nothing, none for points cut short by a touch.
TEST(Player, OneNearMissCueATreePitchedByItsPoints) {
    // All commands go in before the first frame is pulled, so two lists that mean the same must
    // give identical samples. The 24000 frames make the 48000 values of the silence below.
    auto heard = [](const std::vector<audio::Command>& commands) {
        audio::Player player;
        for (const audio::Command& c : commands) player.Apply(c);
        return Render(player, 24000);
    };
    const std::vector<int16_t> silence(48000, 0);
    EXPECT_TRUE(heard({{audio::Op::NearMiss, 3}, {audio::Op::NearMiss, 4}}) == silence) << "no cue before the tree passes";
    EXPECT_TRUE(heard({{audio::Op::TreePassed, 0}}) == silence) << "a tree without points";
    EXPECT_TRUE(heard({{audio::Op::NearMiss, 30}, {audio::Op::Touch, 0}, {audio::Op::TreePassed, 0}}) ==
                heard({{audio::Op::Touch, 0}}))
        << "points before a touch";
    EXPECT_TRUE(heard({{audio::Op::NearMiss, 3}, {audio::Op::NearMiss, 4}, {audio::Op::TreePassed, 0}}) ==
                heard({{audio::Op::NearMiss, 7}, {audio::Op::TreePassed, 0}}))
        << "the points of a pass summed";
    // A closer pass rings higher: the bell's pitch from the zero crossings.
    auto pitch = [&heard](int32_t points) {
        const std::vector<int16_t> s = heard({{audio::Op::NearMiss, points}, {audio::Op::TreePassed, 0}});
        int32_t crossings = 0;
        // Counts sign changes on the left side over the first 4800 frames, a tenth of a second. A
        // wave crosses zero twice a cycle, so 1000 Hz gives about 200. Zero itself counts as
        // positive.
        for (size_t i = 2; i < 2 * 4800; i += 2) crossings += (s[i - 2] < 0) != (s[i] < 0);
        return crossings;
    };
    EXPECT_LT(pitch(2), pitch(12));
    // Strictly less, so the pitch must still be rising somewhere above 12 points.
    EXPECT_LT(pitch(12), pitch(60));
}

TEST(Synth, PitchAndSineAreExactIntegers) {
    // Notes are counted in semitones from the A at 440 Hz: twelve up doubles it, and 36 down
    // divides it by eight, 44000 to 5500.
    EXPECT_EQ(audio::NoteCentiHz(0), 44000);
    EXPECT_EQ(audio::NoteCentiHz(12), 88000);
    EXPECT_EQ(audio::NoteCentiHz(-12), 22000);
    EXPECT_NEAR(audio::NoteCentiHz(audio::Midi(60)), 26163, 2);  // middle C
    EXPECT_EQ(audio::NoteCentiHz(-36), 5500);  // A1
    // A full turn is 2^32. After 256 points the phase wraps and sweeps again 103168 further on, so
    // the points grow denser with each pass, until one lands in the top 65536 values after 41471
    // points. The loop's end depends on this unsigned wrap and on the step.
    for (uint32_t phase = 0; phase < 0xFFFF0000u; phase += 0x01000193u) {
        const double truth = 32767 * std::sin(phase / 4294967296.0 * 6.283185307179586);
        EXPECT_NEAR(audio::Sine(phase), truth, 32767 * 0.002) << phase;
    }
}

TEST(Sequencer, StepsReadNotesHoldsRestsAndDrumsAndCountWhatTheyCannotRead) {
    int32_t unread = 0;
    // A drum with a number, an octave of two digits and an unknown letter: each counts as unread
    // but still fills its step with a rest, so six tokens stay six steps and the notes after a
    // mistake keep their time.
    EXPECT_EQ(audio::ParseSteps("c4 h2 c44 x . -", &unread),
              (std::vector<int16_t>{60, audio::kRest, audio::kRest, audio::kRest, audio::kRest, audio::kHold}));
    EXPECT_EQ(unread, 3);
    // A bar line only separates, with or without spaces, and takes no step. c#4 and db4 are the
    // same note, 61. The drums k, s and h are 1 to 3, below c0 at 12, and g9 is the top note, 127.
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
            // Tracks may be shorter than the song and repeat within it; only when their length
            // divides the song's do they all come round together.
            EXPECT_EQ(steps % count, 0) << audio::TuneName(tune) << " track " << t;
        }
        const int32_t fastest = tune == audio::Tune::Play ? audio::PlayTempo(9) : 100;
        // The tempo is a percentage that shortens the steps: 25600 ms as written would last 20480
        // ms at 125. The product is taken in 64 bits before the division.
        EXPECT_GE(int64_t{steps} * song.stepMs * 100 / fastest, 20000) << audio::TuneName(tune);
    }
}

TEST(CommandRing, InOrderDropsWhenFullAndCrossesThreads) {
    audio::CommandRing<int, 4> ring;
    // All four slots must be usable, with none kept back to tell full from empty.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ring.Push(i));
    // The refused value must leave the ring as it was: the pops below give 0 to 3 and then
    // nothing.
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
        // The counter moves only after a push that was taken, so a full ring makes the writer try
        // the same value again, and no number is skipped.
        for (uint32_t i = 0; i < kCount;) {
            if (shared.Push(i)) ++i;
        }
    });
    uint32_t next = 0;
    while (next < kCount) {
        uint32_t got = 0;
        // An empty ring is not an error here; the reader simply tries again until the writer
        // catches up.
        if (!shared.Pop(&got)) continue;
        ASSERT_EQ(got, next);
        ++next;
    }
    // The reader has received every value by now, so the writer has no push left to make and the
    // join comes back at once.
    writer.join();
}

}  // namespace
