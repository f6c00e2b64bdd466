// The two tunes: a melody written out, bass, arpeggio and drums made from each bar's chord.
#include <string>

#include "audio/sounds.h"

namespace audio {

namespace {

struct Chord {
    int32_t root = 0;  // pitch class, C = 0
    bool minor = false;
};

// "C", "F#m", "Bb": a root, then "m" for minor.
Chord ParseChord(const std::string& name) {
    // Indexed by the letter's distance from A, so the table starts at A = 9 and C is the 0. A name
    // must begin with a capital A to G.
    static const int32_t kLetter[7] = {9, 11, 0, 2, 4, 5, 7};
    Chord chord;
    chord.root = kLetter[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') ++chord.root, ++i;
    if (i < name.size() && name[i] == 'b') --chord.root, ++i;
    // Brings the root back into 0..11 after a sharp or flat: Cb gives -1 and becomes 11, B# gives
    // 12 and becomes 0. Bass and Arpeggio count on that range.
    chord.root = (chord.root + 12) % 12;
    chord.minor = i < name.size() && name[i] == 'm';
    return chord;
}

// One chord a bar, or two ("Dm/G") for its halves.
std::vector<Chord> HalfBars(const std::string& bars) {
    // Each bar yields exactly two entries, which keeps Bass and Arpeggio in step: both turn an
    // entry into four steps, so a bar is eight. Extra spaces between bars are skipped, so the
    // lists can be grouped in fours.
    std::vector<Chord> halves;
    size_t at = 0;
    while (at < bars.size()) {
        while (at < bars.size() && bars[at] == ' ') ++at;
        size_t end = bars.find(' ', at);
        if (end == std::string::npos) end = bars.size();
        // Reached when only spaces were left; without it an empty name would go to ParseChord.
        if (end == at) break;
        const std::string bar = bars.substr(at, end - at);
        const size_t slash = bar.find('/');
        if (slash == std::string::npos) {
            halves.push_back(ParseChord(bar));
            halves.push_back(ParseChord(bar));
        } else {
            // The slash splits the bar in time and names no bass note: "Dm/G" is D minor, then G
            // major.
            halves.push_back(ParseChord(bar.substr(0, slash)));
            halves.push_back(ParseChord(bar.substr(slash + 1)));
        }
        at = end;
    }
    return halves;
}

// Bouncing octaves: root, rest, octave, rest, in every half bar, from the bottom note given.
std::vector<int16_t> Bass(const std::vector<Chord>& halves, int32_t bottom) {
    std::vector<int16_t> steps;
    for (const Chord& c : halves) {
        // The lowest note of the chord's pitch class at or above bottom, so at most 11 above it.
        // With bottom 31, D (2) gives 31 + (2 - 7 + 12) % 12 = 38, while G lands on 31 itself.
        int32_t root = bottom + (c.root - bottom % 12 + 12) % 12;
        steps.push_back(static_cast<int16_t>(root));
        steps.push_back(kRest);
        steps.push_back(static_cast<int16_t>(root + 12));
        steps.push_back(kRest);
    }
    return steps;
}

// The chord's notes going up and down, one an eighth, from the lowest given.
std::vector<int16_t> Arpeggio(const std::vector<Chord>& halves, int32_t bottom) {
    std::vector<int16_t> steps;
    // Root, third, fifth, third: four steps a half bar without repeating the root before the next
    // chord.
    const int32_t order[4] = {0, 1, 2, 1};
    for (const Chord& c : halves) {
        const int32_t root = bottom + (c.root - bottom % 12 + 12) % 12;
        // The third is 3 semitones up in minor and 4 in major, the fifth 7 in both. A minor from
        // bottom 60 has its root at 69, so the steps are 69, 72, 76, 72.
        const int32_t notes[3] = {root, root + (c.minor ? 3 : 4), root + 7};
        for (int32_t i : order) steps.push_back(static_cast<int16_t>(notes[i]));
    }
    return steps;
}

// The space after each copy keeps its last step apart from whatever the caller appends.
std::string Repeat(const std::string& bar, int32_t times) {
    std::string s;
    for (int32_t i = 0; i < times; ++i) s += bar + " ";
    return s;
}

// Sustain and pitch stay at Tone's defaults; Kit sets both itself for its drums.
Tone Instrument(Wave wave, int32_t duty, int32_t attackMs, int32_t decayMs, int32_t volume, int32_t lowPass) {
    Tone t;
    t.wave = wave;
    t.duty = duty;
    t.attackMs = attackMs;
    t.decayMs = decayMs;
    t.volume = volume;
    t.lowPass = lowPass;
    return t;
}

void Kit(Track& drums) {
    drums.drums = true;
    Tone& kick = drums.kit[0];
    kick = Instrument(Wave::Sine, 50, 1, 110, 255, 0);
    kick.sustainMs = 10;
    kick.centiHz = 15000;
    // Loses about 1.07 % of the pitch a control block, an octave every 43 ms: over the tone's own
    // 121 ms the kick drops from 150 Hz to about 21 Hz.
    kick.slide = -700;
    Tone& snare = drums.kit[1];
    snare = Instrument(Wave::Noise, 50, 1, 120, 150, 110);
    snare.sustainMs = 5;
    // At 9 kHz the noise takes a new value about every 5.3 samples, duller than the hat even
    // before the low-pass.
    snare.centiHz = 900000;
    Tone& hat = drums.kit[2];
    hat = Instrument(Wave::Noise, 50, 1, 35, 70, 0);
    hat.sustainMs = 0;
    // The sample rate itself, so PhaseStep saturates and the noise changes at every sample, the
    // brightest it can be.
    hat.centiHz = 4800000;
}

}  // namespace

Song MakeTitleSong() {
    // C major, an easy walk: sixteen bars, then round again.
    const std::string chords = "C Am F G  C Am Dm/G C  F G Em Am  F G C C";
    // Eight steps a bar, sixteen bars: 128 steps, the same as Bass and Arpeggio make from the
    // chords. Changing the number of bars means changing both strings and the drums.
    const std::string melody =
        "g4 c5 e5 g5 - e5 c5 e5 | a4 c5 e5 a5 - g5 e5 c5 | f5 - a5 - g5 f5 e5 d5 | d5 - g4 - b4 - d5 - |"
        "e5 g5 c6 - b5 a5 g5 e5 | a5 - e5 - c5 - e5 g5 | f5 - e5 d5 g5 - b4 d5 | c5 - - - g4 - . . |"
        "a5 - g5 f5 a5 - c6 - | b5 - a5 g5 b5 - d6 - | g5 - e5 g5 b5 - g5 e5 | c6 - b5 a5 e5 - c5 - |"
        "f5 a5 c6 a5 f5 a5 c6 a5 | g5 b5 d6 b5 g5 - f5 - | e5 g5 c6 - g5 - e5 - | c5 - - - . . g4 . |";
    const std::vector<Chord> halves = HalfBars(chords);
    Song song;
    // One step is an eighth, so a bar lasts 8 * 260 = 2080 ms and the round about 33 s.
    song.stepMs = 260;
    Track lead;
    lead.tone = Instrument(Wave::Square, 25, 6, 90, 120, 150);
    lead.tone.vibratoDepth = 4;
    lead.tone.vibratoCentiHz = 550;
    lead.gapPercent = 20;
    lead.steps = ParseSteps(melody, &song.unreadSteps);
    Track bass;
    bass.tone = Instrument(Wave::Triangle, 50, 4, 60, 230, 0);
    bass.gapPercent = 30;
    bass.steps = Bass(halves, 36);
    Track arp;
    arp.tone = Instrument(Wave::Square, 12, 3, 70, 60, 90);
    // Off to the right, leaving the middle to the lead; the play tune puts its arpeggio as far to
    // the left.
    arp.tone.pan = 40;
    arp.gapPercent = 40;
    arp.steps = Arpeggio(halves, 60);
    Track drums;
    Kit(drums);
    drums.gain = 160;
    // The pattern is two bars long: seven times two and a closing fill of two make the sixteen.
    drums.steps = ParseSteps(Repeat("k . h . s . h . | k . h k s . h h", 7) + "k . h . s . h . | k k s . s s s s",
                             &song.unreadSteps);
    song.tracks = {lead, bass, arp, drums};
    return song;
}

Song MakePlaySong() {
    // G major, on the move: sixteen bars a little quicker, quicker still the higher the level.
    const std::string chords = "G D Em C  G D C D  Em Bm C G  Am D G G";
    const std::string melody =
        "d5 g5 b5 g5 d5 g5 b5 d6 | c6 - a5 f#5 d5 f#5 a5 - | b5 - g5 e5 b4 e5 g5 b5 | a5 g5 e5 c5 e5 - g5 - |"
        "d6 - b5 - g5 - b5 d6 | e6 d6 c6 a5 f#5 - a5 - | g5 e5 c5 e5 a5 g5 e5 c5 | d5 e5 f#5 a5 d6 - . . |"
        "e5 g5 b5 - e6 - b5 g5 | f#5 - d5 f#5 b5 - a5 f#5 | e5 g5 c6 - g5 e5 c5 e5 | d5 g5 b5 - d6 - b5 - |"
        "c6 - a5 - e5 a5 c6 e6 | d6 - c6 a5 f#5 a5 d6 c6 | b5 g5 d5 g5 b5 d6 g6 - | g5 - - - . d5 e5 f#5 |";
    const std::vector<Chord> halves = HalfBars(chords);
    Song song;
    song.stepMs = 200;
    Track lead;
    lead.tone = Instrument(Wave::Square, 50, 4, 70, 105, 130);
    lead.tone.vibratoDepth = 3;
    lead.tone.vibratoCentiHz = 600;
    lead.gapPercent = 25;
    lead.steps = ParseSteps(melody, &song.unreadSteps);
    Track bass;
    bass.tone = Instrument(Wave::Triangle, 50, 3, 50, 230, 0);
    bass.gapPercent = 30;
    // Bottom 31 is a G, so the home chord gets the lowest bass note of the tune.
    bass.steps = Bass(halves, 31);
    Track arp;
    arp.tone = Instrument(Wave::Square, 12, 2, 60, 55, 100);
    arp.tone.pan = -40;
    arp.gapPercent = 40;
    arp.steps = Arpeggio(halves, 62);
    Track drums;
    Kit(drums);
    drums.gain = 170;
    // Seven bars and a one-bar fill: 64 steps, half the length of the bass and arpeggio.
    drums.steps = ParseSteps(Repeat("k h s h k k s h", 7) + "k h s h s s s s", &song.unreadSteps);
    song.tracks = {lead, bass, arp, drums};
    return song;
}

}  // namespace audio
