// kippeldash-sound-render: the golden sound hashes as this build makes them. Each sound and
// tune alone, then each golden run's stored events (tests/golden/NAME.sounds) played again to
// the length audio.hashes gives. The output reads like sounds.hashes followed by
// audio.hashes: CI builds it for Linux, Windows (under Wine) and the web (under node) and
// compares. With WAV_DIR, each golden run's sound is also written there as NAME.wav (the
// sound check measures them). Nothing here touches an OS but the standard library's files.
//   kippeldash-sound-render GOLDEN_DIR [WAV_DIR]
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "audio/wave_file.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: kippeldash-sound-render GOLDEN_DIR [WAV_DIR]\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const audio::NamedRender& render : audio::RenderAll()) {
        std::printf("%s %s\n", render.name.c_str(), audio::SampleHash(render.samples).c_str());
    }
    std::ifstream hashes(dir + "/audio.hashes");
    if (!hashes) {
        std::fprintf(stderr, "kippeldash-sound-render: cannot read %s/audio.hashes\n", dir.c_str());
        return 1;
    }
    for (std::string line; std::getline(hashes, line);) {
        std::istringstream words(line);
        std::string name;
        long long frames = 0;
        if (!(words >> name >> frames)) continue;
        std::ifstream file(dir + "/" + name + ".sounds", std::ios::binary);
        std::ostringstream events;
        events << file.rdbuf();
        std::vector<int16_t> samples;
        std::string why;
        if (!file || !audio::RenderEvents(events.str(), frames, &samples, &why)) {
            std::fprintf(stderr, "kippeldash-sound-render: %s.sounds: %s\n", name.c_str(),
                         why.empty() ? "cannot read it" : why.c_str());
            return 1;
        }
        std::printf("%s %lld %s\n", name.c_str(), frames, audio::SampleHash(samples).c_str());
        if (argc == 3) {
            const std::string path = std::string(argv[2]) + "/" + name + ".wav";
            std::ofstream wav(path, std::ios::binary);
            wav << audio::WaveFile(samples);
            if (!wav.flush()) {
                std::fprintf(stderr, "kippeldash-sound-render: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
