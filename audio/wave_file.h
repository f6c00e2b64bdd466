#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/player.h"
#include "audio/sounds.h"

// Sound as bytes: a WAV file's, a hash of the samples for the golden checks, and the renders
// of each sound and tune on its own.
namespace audio {

// A 16-bit stereo WAV at the mixer's rate, header and samples, little-endian.
std::string WaveFile(const std::vector<int16_t>& stereo);
// FNV-1a of the samples' little-endian bytes, as 16 hex digits.
std::string SampleHash(const std::vector<int16_t>& stereo);

// A sound from a fresh player until it has died away (a near miss at 60 points).
std::vector<int16_t> RenderSound(Sound sound);
// One round of a tune at its first tempo, from a fresh player.
std::vector<int16_t> RenderTune(Tune tune);

// An event list as kippeldash-sim --sounds prints it ("UPDATE EVENT VALUE FRAME" lines)
// played again from a fresh player at the default volumes, as the game starts it (on the
// title), to `frames` frames. False with *why for a line it cannot read.
bool RenderEvents(const std::string& events, int64_t frames, std::vector<int16_t>* stereo, std::string* why);

// Every sound and tune by file name ("near_miss", ..., "title_tune", "play_tune").
struct NamedRender {
    std::string name;
    std::vector<int16_t> samples;
};
std::vector<NamedRender> RenderAll();

// Each pitched voice of the game (square, triangle, sine: a tune's track, an effect's wave) at
// the highest note it plays, and a saw at the highest of those, held for one second without
// vibrato or slide ("voice_play_lead_156798": the tune's lead at 1567.98 Hz): how far under the
// harmonics its aliases lie is measured from these.
std::vector<NamedRender> RenderVoices();

}  // namespace audio
