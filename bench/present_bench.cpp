// The pixel repeat of a whole 480 x 360 frame at the window's scale, as the SDL backend's
// present does it (each scaled row written once with wide stores, then copied down), beside
// a pixel-at-a-time loop. (Copying down past the caches, with non-temporal stores, measured
// slower at 2 and 3 times and no faster at 6.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/pixel_repeat.h"

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;

// A frame of every colour and a surface for it at the benchmark's scale.
struct Screen {
    explicit Screen(const benchmark::State& state)
        : scale(static_cast<int32_t>(state.range(0))), pitch(static_cast<size_t>(kWidth) * scale),
          frame(static_cast<size_t>(kWidth) * kHeight), surface(pitch * kHeight * scale) {
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    uint32_t* Top(int32_t y) { return surface.data() + static_cast<size_t>(y) * scale * pitch; }
    const uint32_t* Row(int32_t y) const { return frame.data() + static_cast<size_t>(y) * kWidth; }

    int32_t scale;
    size_t pitch;
    std::vector<uint32_t> frame;
    std::vector<uint32_t> surface;
};

template <bool kWide>
void BM_RepeatFrame(benchmark::State& state) {
    Screen screen(state);
    const int32_t scale = screen.scale;
    const size_t pitch = screen.pitch;
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y) {
            uint32_t* top = screen.Top(y);
            const uint32_t* from = screen.Row(y);
            if (kWide) {
                pixel_repeat::RepeatRow(from, kWidth, scale, top);
            } else {
                uint32_t* to = top;
                for (int32_t x = 0; x < kWidth; ++x) {
                    for (int32_t k = 0; k < scale; ++k) *to++ = from[x];
                }
            }
            for (int32_t k = 1; k < scale; ++k) std::memcpy(top + k * pitch, top, pitch * 4);
        }
        benchmark::DoNotOptimize(screen.surface.data());
        benchmark::ClobberMemory();
    }
}

// Telling every row of a frame unchanged from a surface that holds it repeated (what the
// present reads for a frame that differs from the last in a few rows), the surface out of
// the caches first as the screen's is.
void BM_CompareFrame(benchmark::State& state) {
    Screen screen(state);
    for (int32_t y = 0; y < kHeight; ++y) pixel_repeat::RepeatRow(screen.Row(y), kWidth, screen.scale, screen.Top(y));
    std::vector<uint32_t> other(size_t{32} << 20 >> 2);  // more than the caches hold
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < other.size(); i += 16) ++other[i];
        state.ResumeTiming();
        int32_t same = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            same += pixel_repeat::Repeats(screen.Top(y), screen.Row(y), kWidth, screen.scale);
        }
        benchmark::DoNotOptimize(same);
    }
}

BENCHMARK(BM_CompareFrame)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RepeatFrame, true)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RepeatFrame, false)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
