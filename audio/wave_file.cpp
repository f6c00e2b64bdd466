#include "audio/wave_file.h"

namespace audio {

namespace {

void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr int32_t kMaxSoundSeconds = 5;

}  // namespace

std::string WaveFile(const std::vector<int16_t>& stereo) {
    const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
    std::string s = "RIFF";
    Put(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);  // PCM
    Put(s, 2, 2);  // stereo
    Put(s, kSampleRate, 4);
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
    for (int i = 15; i >= 0; --i, h >>= 4) s[static_cast<size_t>(i)] = kHex[h & 15];
    return s;
}

std::vector<int16_t> RenderSound(Sound sound) {
    Player player;
    player.Apply({Op::Effect, static_cast<int32_t>(sound)});
    std::vector<int16_t> out;
    int16_t block[2 * kControlBlock];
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
    const size_t frames = static_cast<size_t>(song.StepCount()) * song.stepMs * kSamplesPerMs;
    std::vector<int16_t> out(2 * frames);
    player.Render(out.data(), static_cast<int32_t>(frames));
    return out;
}

std::vector<NamedRender> RenderAll() {
    std::vector<NamedRender> all;
    for (int32_t i = 0; i < kSoundCount; ++i) {
        all.push_back({SoundName(static_cast<Sound>(i)), RenderSound(static_cast<Sound>(i))});
    }
    for (int32_t i = 0; i < kTuneCount; ++i) {
        all.push_back({TuneName(static_cast<Tune>(i)), RenderTune(static_cast<Tune>(i))});
    }
    return all;
}

}  // namespace audio
