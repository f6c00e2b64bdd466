/*
 * Reads tunes from text into steps and plays them by the control block. ParseSteps turns tokens
 * into note numbers, holds and rests; Play sets the song and rewinds; Advance, called once a
 * block, starts a step when the previous one has run out. The song is kept by pointer, so it must
 * outlive its playing.
 */
#include "audio/sequencer.h"

#include <sstream>

namespace audio {

namespace {

constexpr int16_t kUnread = -2;

int16_t ParseNote(const std::string& token) {
    static const int32_t kLetter[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (token.size() < 2 || token[0] < 'a' || token[0] > 'g') return kUnread;
    int32_t semitone = kLetter[token[0] - 'a'];
    size_t i = 1;
    if (token[i] == '#') {
        ++semitone;
        ++i;
    } else if (token[i] == 'b' && token.size() > 2) {
        --semitone;
        ++i;
    }
    if (i + 1 != token.size() || token[i] < '0' || token[i] > '9') return kUnread;
    // c4 gives 12 * 5 + 0 = 60 and a4 gives 69. The lowest, cb0, is 11, so no note collides with
    // kRest, kHold or kUnread.
    return static_cast<int16_t>(12 * (token[i] - '0' + 1) + semitone);
}

}  // namespace

std::vector<int16_t> ParseSteps(const std::string& text, int32_t* unread) {
    std::vector<int16_t> steps;
    // A bar line separates like a space, wherever it stands ("g5 -|d6" too).
    std::string spaced = text;
    for (char& c : spaced) {
        if (c == '|') c = ' ';
    }
    std::istringstream in(spaced);
    std::string token;
    while (in >> token) {
        if (token == "-") {
            steps.push_back(kHold);
        } else if (token == ".") {
            steps.push_back(kRest);
        } else if (token == "k" || token == "s" || token == "h") {
            steps.push_back(token == "k" ? 1 : (token == "s" ? 2 : 3));
        } else {
            const int16_t note = ParseNote(token);
            if (note == kUnread && unread != nullptr) ++*unread;
            // An unreadable token still takes up a step, which keeps this track in time with the
            // others.
            steps.push_back(note == kUnread ? kRest : note);
        }
    }
    return steps;
}

int32_t Song::StepCount() const {
    size_t count = 0;
    for (const Track& track : tracks) count = track.steps.size() > count ? track.steps.size() : count;
    return static_cast<int32_t>(count);
}

void Sequencer::Play(const Song* song, int32_t tempoPercent) {
    song_ = song;
    tempoPercent_ = tempoPercent;
    step_ = 0;
    samplesLeft_ = 0;
    started_ = false;
}

void Sequencer::Stop(Mixer& mixer) {
    song_ = nullptr;
    mixer.Release(Bus::Music);
}

int32_t Sequencer::StepSamples() const {
    // The floor of 10 keeps the division off zero. A 250 ms step lasts 200 ms at a tempo of 125.
    const int32_t tempo = tempoPercent_ < 10 ? 10 : tempoPercent_;
    return song_->stepMs * kSamplesPerMs * 100 / tempo;
}

void Sequencer::Advance(Mixer& mixer) {
    if (song_ == nullptr || song_->StepCount() == 0) return;
    if (samplesLeft_ <= 0) {
        if (started_) step_ = (step_ + 1) % song_->StepCount();
        started_ = true;
        StartStep(mixer);
        // Added rather than assigned, to carry the overshoot: steps of 2.5 blocks start at blocks
        // 0, 3 and 5, so the tempo does not drift.
        samplesLeft_ += StepSamples();
    }
    samplesLeft_ -= kControlBlock;
}

void Sequencer::StartStep(Mixer& mixer) {
    const int32_t stepSamples = StepSamples();
    for (size_t t = 0; t < song_->tracks.size() && t < static_cast<size_t>(Mixer::kMusicVoices); ++t) {
        const Track& track = song_->tracks[t];
        const int32_t count = static_cast<int32_t>(track.steps.size());
        if (count == 0) continue;
        // Shorter tracks loop: with 16 steps, song step 20 plays the track's step 4.
        const int16_t note = track.steps[step_ % count];
        if (note == kHold) continue;
        if (note == kRest) {
            mixer.ReleaseMusic(static_cast<int32_t>(t));
            continue;
        }
        if (track.drums) {
            const Tone& piece = track.kit[(note - 1) % 3];
            mixer.PlayMusic(static_cast<int32_t>(t), piece, 0, -1, track.gain);
            continue;
        }
        // Counts the holds that follow, wrapping past the track's end: "c5 - -" lasts three steps.
        int32_t length = 1;
        while (length < count && track.steps[(step_ + length) % count] == kHold) ++length;
        // The gap is a share of one step, however long the note: two steps of 250 ms with a gap of
        // 15 leave 462 ms, less the attack.
        const int32_t samples = length * stepSamples - stepSamples * track.gapPercent / 100;
        const int32_t holdMs = samples / kSamplesPerMs - track.tone.attackMs;
        mixer.PlayMusic(static_cast<int32_t>(t), track.tone, NoteCentiHz(note - 69), holdMs > 0 ? holdMs : 0,
                        track.gain);
    }
}

}  // namespace audio
