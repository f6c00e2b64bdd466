/*
 * Renders sounds, tunes and event lists offline and turns the samples into WAV bytes or a hash.
 * Each render drives a Player of its own, so no state passes from one to the next. Commands are
 * applied first and the frames rendered after them, since a command is heard only in what follows.
 * Buffers hold left and right interleaved, so a frame is two samples and offsets are doubled.
 */
#include "audio/wave_file.h"

#include <sstream>

namespace audio {

namespace {

// Lowest byte first by shifting, so the result doesn't depend on the host's byte order.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr int32_t kMaxSoundSeconds = 5;

}  // namespace

std::string WaveFile(const std::vector<int16_t>& stereo) {
    const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36.
    Put(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);  // PCM
    Put(s, 2, 2);  // stereo
    Put(s, kSampleRate, 4);
    // Bytes a second: 4 to a frame, two 16-bit samples.
    Put(s, kSampleRate * 4, 4);
    Put(s, 4, 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, dataBytes, 4);
    s.reserve(s.size() + dataBytes);
    for (int16_t v : stereo) Put(s, static_cast<uint16_t>(v), 2);
    return s;
}

std::string SampleHash(const std::vector<int16_t>& stereo) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int16_t v : stereo) {
        const uint16_t u = static_cast<uint16_t>(v);
        h = (h ^ (u & 0xFF)) * 0x100000001b3ull;
        h = (h ^ (u >> 8)) * 0x100000001b3ull;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string s(16, '0');
    // Filled from the last digit back, so a small hash keeps its leading zeros.
    for (int i = 15; i >= 0; --i, h >>= 4) s[static_cast<size_t>(i)] = kHex[h & 15];
    return s;
}

std::vector<int16_t> RenderSound(Sound sound) {
    Player player;
    player.Apply({Op::Effect, static_cast<int32_t>(sound)});
    std::vector<int16_t> out;
    int16_t block[2 * kControlBlock];
    // The cap ends a sound that never falls silent, at 2 * 5 * 48000 = 480000 samples. Whole
    // blocks are added, so the last may end in silence.
    while (player.Sounding() && out.size() < static_cast<size_t>(2 * kMaxSoundSeconds * kSampleRate)) {
        player.Render(block, kControlBlock);
        out.insert(out.end(), block, block + 2 * kControlBlock);
    }
    return out;
}

std::vector<int16_t> RenderTune(Tune tune) {
    const Song& song = SongFor(tune);
    Player player;
    player.Apply({Op::MusicVolume, 100});
    player.Apply({Op::Tune, static_cast<int32_t>(tune)});
    // Exactly one round: 128 steps of 200 ms would be 128 * 200 * 48 = 1228800 frames. Whatever
    // would ring on past it is cut.
    const size_t frames = static_cast<size_t>(song.StepCount()) * song.stepMs * kSamplesPerMs;
    std::vector<int16_t> out(2 * frames);
    player.Render(out.data(), static_cast<int32_t>(frames));
    return out;
}

bool RenderEvents(const std::string& events, int64_t frames, std::vector<int16_t>* stereo, std::string* why) {
    Player player;
    for (const Command& start : {Command{Op::Volume, 80}, Command{Op::MusicVolume, 60}, Command{Op::Title, 0}}) {
        player.Apply(start);
    }
    stereo->assign(2 * static_cast<size_t>(frames), 0);
    int64_t done = 0;
    std::istringstream lines(events);
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        std::istringstream words(line);
        // Read only to get past it; the frame alone sets the timing.
        int64_t update = 0;
        std::string name;
        int64_t value = 0;
        int64_t at = 0;
        Op op = Op::Title;
        // Equal frames pass, so several events can share a moment; going back or past the end
        // fails, as does a blank line. On failure the buffer keeps what was rendered so far, then
        // zeros.
        if (!(words >> update >> name >> value >> at) || !OpByName(name, &op) || at < done || at > frames) {
            *why = "line " + std::to_string(lineNumber) + " is not UPDATE EVENT VALUE FRAME in order: " + line;
            return false;
        }
        // Render up to the event before applying it, so it takes effect on its exact frame.
        player.Render(stereo->data() + 2 * done, static_cast<int32_t>(at - done));
        done = at;
        player.Apply({op, static_cast<int32_t>(value)});
    }
    player.Render(stereo->data() + 2 * done, static_cast<int32_t>(frames - done));
    return true;
}

std::vector<NamedRender> RenderAll() {
    std::vector<NamedRender> all;
    // Casting the index needs the enum's values to run from 0 without gaps, and the count to grow
    // with it.
    for (int32_t i = 0; i < kSoundCount; ++i) {
        all.push_back({SoundName(static_cast<Sound>(i)), RenderSound(static_cast<Sound>(i))});
    }
    for (int32_t i = 0; i < kTuneCount; ++i) {
        all.push_back({TuneName(static_cast<Tune>(i)), RenderTune(static_cast<Tune>(i))});
    }
    return all;
}

}  // namespace audio
