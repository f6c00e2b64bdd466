/*
 * Renders the game's sounds, tunes, recorded events and single voices to interleaved 16-bit stereo
 * samples, and packs such samples into WAV bytes or a hash. Sounds, tunes and event lists go
 * through a new Player, commands first and then Render, so no result depends on an earlier one.
 * The pitched voices skip the mixer: the tunes and cues are searched for the highest pitch under
 * each name, and a bare Voice then holds each of those tones.
 */
#include "audio/wave_file.h"

#include <sstream>

namespace audio {

namespace {

// Appends the low bytes of v, lowest first, by shifts, so the host's byte order has no part in it:
// 0x1234 in 2 bytes gives 34 12. bytes must stay within 4, the width of v.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr int32_t kMaxSoundSeconds = 5;

}  // namespace

std::string WaveFile(const std::vector<int16_t>& stereo) {
    const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data chunk's header make 36.
    Put(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);  // PCM
    Put(s, 2, 2);  // stereo
    Put(s, kSampleRate, 4);
    // Bytes a second, then bytes a frame: two channels of 2 bytes are 4, so 48000 frames take
    // 192000.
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
        // Unsigned first, or the shift of a negative sample would carry its sign into the upper
        // bits of the hash.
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
    // Whole blocks only, so the end may hold some silence. The cap is 480000 samples, 7500 blocks,
    // and ends a sound that would never stop.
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
    // The length comes from the song and not from the player, which could go on into another
    // round: 64 steps of 125 ms would be 64 * 125 * 48 = 384000 frames.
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
        int64_t update = 0;
        std::string name;
        int64_t value = 0;
        int64_t at = 0;
        Op op = Op::Title;
        // A blank line fails too. Since done starts at 0, at < done also refuses negative frames;
        // equal frames are allowed and render nothing between their events. On failure the buffer
        // keeps its full length, silent from the last good event on.
        if (!(words >> update >> name >> value >> at) || !OpByName(name, &op) || at < done || at > frames) {
            *why = "line " + std::to_string(lineNumber) + " is not UPDATE EVENT VALUE FRAME in order: " + line;
            return false;
        }
        // Render up to the event before applying it, so it takes effect on its exact frame rather
        // than at a block's edge.
        player.Render(stereo->data() + 2 * done, static_cast<int32_t>(at - done));
        done = at;
        player.Apply({op, static_cast<int32_t>(value)});
    }
    player.Render(stereo->data() + 2 * done, static_cast<int32_t>(frames - done));
    return true;
}

namespace {

struct HighVoice {
    std::string name;
    Tone tone;
    int32_t centiHz = 0;
};

bool Pitched(const Tone& tone) { return tone.wave != Wave::Noise; }

const char* WaveName(Wave wave) {
    switch (wave) {
        case Wave::Square: return "square";
        case Wave::Saw: return "saw";
        case Wave::Triangle: return "triangle";
        case Wave::Sine: return "sine";
        case Wave::Noise: break;
    }
    return "noise";
}

// Keeps one entry a name, the tone moving along with the higher pitch; at equal pitch the first
// tone stays.
void Higher(std::vector<HighVoice>& voices, const std::string& name, const Tone& tone, int32_t centiHz) {
    for (HighVoice& v : voices) {
        if (v.name != name) continue;
        if (centiHz > v.centiHz) v.centiHz = centiHz, v.tone = tone;
        return;
    }
    voices.push_back({name, tone, centiHz});
}

std::vector<HighVoice> HighVoices() {
    std::vector<HighVoice> voices;
    for (int32_t t = 0; t < kTuneCount; ++t) {
        const Song& song = SongFor(static_cast<Tune>(t));
        const char* tune = t == 0 ? "title" : "play";
        const char* const kTrack[] = {"lead", "bass", "arp", "drums"};
        for (size_t i = 0; i < song.tracks.size(); ++i) {
            const Track& track = song.tracks[i];
            if (track.drums || !Pitched(track.tone)) continue;
            for (int16_t note : track.steps) {
                // Only notes above 0 count as pitches. Note 91 is 22 semitones over A4, 156798
                // centihertz.
                if (note > 0) Higher(voices, std::string(tune) + "_" + kTrack[i % 4], track.tone, NoteCentiHz(note - 69));
            }
        }
    }
    for (int32_t s = 0; s < kSoundCount; ++s) {
        // The near miss at its top rung.
        const Cue cue = CueFor(static_cast<Sound>(s), 0xFFFFFFFFu);
        for (int32_t i = 0; i < cue.count; ++i) {
            const CuePart& part = cue.parts[i];
            if (!Pitched(part.tone)) continue;
            int32_t up = 0;  // the arpeggio's highest step
            // Starting from 0 keeps the start pitch when every step goes down; a < 4 keeps the
            // index inside arp whatever arpSteps says.
            for (int32_t a = 0; a < part.tone.arpSteps && a < 4; ++a) up = part.tone.arp[a] > up ? part.tone.arp[a] : up;
            // NoteCentiHz(n) / 44000 is the ratio of n semitones, so a 44000 tone raised by 12
            // gives 88000. The product needs 64 bits: 44000 * 88000 is already past int32_t.
            const int32_t centiHz = static_cast<int32_t>(
                (static_cast<int64_t>(part.tone.centiHz) * NoteCentiHz(part.semitones + up)) / 44000);
            Higher(voices, std::string(SoundName(static_cast<Sound>(s))) + "_" + WaveName(part.tone.wave), part.tone, centiHz);
        }
    }
    HighVoice top;
    for (const HighVoice& v : voices) {
        if (v.centiHz > top.centiHz) top = v;
    }
    Tone saw;
    saw.wave = Wave::Saw;
    voices.push_back({"saw", saw, top.centiHz});
    return voices;
}

}  // namespace

std::vector<NamedRender> RenderVoices() {
    std::vector<NamedRender> all;
    for (const HighVoice& v : HighVoices()) {
        Tone tone = v.tone;
        // Whatever would move the pitch, level or filter is switched off for a steady spectrum;
        // duty and the fixed low-pass stay, being part of the tone's colour.
        tone.vibratoDepth = 0;
        tone.slide = 0;
        tone.arpSteps = 0;
        tone.lowPassSweep = 0;
        tone.pan = 0;
        tone.volume = 200;
        tone.attackMs = 0;
        Voice voice;
        // The hold of 1000 ms replaces the sustain and, with no attack, fills the 48000 frames
        // rendered below, so the decay falls outside them.
        voice.Start(tone, v.centiHz, 1000, 1);
        std::vector<int16_t> out;
        int32_t stereo[2 * kControlBlock];
        int32_t mono[kControlBlock];
        for (int32_t done = 0; done < kSampleRate; done += kControlBlock) {
            // Voice::Render adds to the sums, so both are cleared for each block. With pan 0 the
            // voice lands in mono, which is then clamped and copied to both sides.
            for (int32_t& x : stereo) x = 0;
            for (int32_t& x : mono) x = 0;
            voice.Render(stereo, mono, kControlBlock, 256);
            for (int32_t i = 0; i < kControlBlock; ++i) {
                const int32_t x = mono[i] < -32768 ? -32768 : (mono[i] > 32767 ? 32767 : mono[i]);
                out.push_back(static_cast<int16_t>(x));
                out.push_back(static_cast<int16_t>(x));
            }
        }
        all.push_back({"voice_" + v.name + "_" + std::to_string(v.centiHz), out});
    }
    return all;
}

std::vector<NamedRender> RenderAll() {
    std::vector<NamedRender> all;
    // The casts need the enumerators of Sound and Tune to run from 0 without gaps.
    for (int32_t i = 0; i < kSoundCount; ++i) {
        all.push_back({SoundName(static_cast<Sound>(i)), RenderSound(static_cast<Sound>(i))});
    }
    for (int32_t i = 0; i < kTuneCount; ++i) {
        all.push_back({TuneName(static_cast<Tune>(i)), RenderTune(static_cast<Tune>(i))});
    }
    return all;
}

}  // namespace audio
