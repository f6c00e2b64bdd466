/*
 * Times whole-frame raster copies against a plain memcpy, one masked sprite draw, and the decoding
 * of packed DIB bytes. Inputs are generated in memory: noise bitmaps feed the blits, while index
 * rows pass through a DIB writer to become the images that the sprite loader and the decoder read.
 * Setup happens before each timed loop, so the loops measure only the drawing or decoding.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/pictures.h"
#include "gfx/bitmap.h"
#include "gfx/dib.h"
#include "gfx/resources.h"
#include "gfx/sprite.h"
#include "tests/dib_writer.h"

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;
constexpr int64_t kFrameBytes = int64_t{kWidth} * kHeight * 4;

gfx::Bitmap Noise(int32_t w, int32_t h, uint32_t seed) {
    gfx::Bitmap b(w, h);
    uint32_t v = seed;
    // Unsigned overflow wraps, so a seed gives the same pixels on every run. The shift drops the
    // generator's low bits, which vary least, and leaves the top byte of each pixel zero.
    for (auto& p : b.pixels) p = (v = v * 1664525u + 1013904223u) >> 8;
    return b;
}

// The destination is not refilled between passes: Or and And settle after the first one, since
// repeating either with the same source changes nothing more.
void FullFrame(benchmark::State& state, gfx::RasterOp op) {
    gfx::Bitmap dst = Noise(kWidth, kHeight, 1);
    const gfx::Bitmap src = Noise(kWidth, kHeight, 2);
    for (auto _ : state) {
        gfx::Blit(dst, 0, 0, kWidth, kHeight, src, 0, 0, op);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_CopyFrame(benchmark::State& state) { FullFrame(state, gfx::RasterOp::Copy); }
void BM_OrFrame(benchmark::State& state) { FullFrame(state, gfx::RasterOp::Or); }
void BM_AndFrame(benchmark::State& state) { FullFrame(state, gfx::RasterOp::And); }

// The yardstick for the three above: one memcpy of the same bytes.
void BM_MemcpyFrame(benchmark::State& state) {
    gfx::Bitmap dst = Noise(kWidth, kHeight, 1);
    const gfx::Bitmap src = Noise(kWidth, kHeight, 2);
    for (auto _ : state) {
        std::memcpy(dst.pixels.data(), src.pixels.data(), static_cast<size_t>(kFrameBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// A tree-sized picture: 8-bit indices, a crown-like mask (1 bit, opaque in an ellipse).
std::vector<std::vector<uint8_t>> Indices(int32_t w, int32_t h, int runLength) {
    // Values stay in 0 to 15, so the same rows fit 4-bit and 8-bit pictures. With runLength 7, x =
    // 0 to 6 share an index, and every third row moves the pattern on by one.
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) rows[y][x] = static_cast<uint8_t>((x / runLength + y / 3) % 16);
    return rows;
}

// Needs at least one row, as the width comes from rows[0]. Compression 2 takes the 4-bit
// run-length encoder, so it must come with bitCount 4.
dibw::Bytes Picture(int bitCount, const std::vector<std::vector<uint8_t>>& rows, uint32_t compression = 0) {
    dibw::Header h;
    h.width = static_cast<int32_t>(rows[0].size());
    h.height = static_cast<int32_t>(rows.size());
    h.bitCount = static_cast<uint16_t>(bitCount);
    h.compression = compression;
    for (uint32_t i = 0; i < (1u << bitCount); ++i) h.palette.push_back(i * 0x010203u);
    const dibw::Bytes bits = compression == 2 ? dibw::EncodeRle4(rows) : dibw::PackRows(rows, bitCount);
    return dibw::PackDib(h, bits);
}

dibw::Bytes& TreeImage() {
    static dibw::Bytes bytes = Picture(8, Indices(100, 260, 1));
    return bytes;
}

dibw::Bytes& TreeMask() {
    static dibw::Bytes bytes = [] {
        // On the middle row x = 1 to 99 is set: 49 * 49 * 7 = 16807 is below 16900, but 50 * 50 *
        // 7 = 17500 is not.
        std::vector<std::vector<uint8_t>> rows(260, std::vector<uint8_t>(100));
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 100; ++x) rows[y][x] = (x - 50) * (x - 50) * 7 + (y - 130) * (y - 130) < 130 * 130;
        return Picture(1, rows);
    }();
    return bytes;
}

// The result points into the function-local statics, which outlive every caller.
gfx::ResourceBytes Lookup(const char* name) {
    const dibw::Bytes& b = std::string(name) == "TREE" ? TreeImage() : TreeMask();
    return {b.data(), b.size()};
}

void BM_MaskedSprite100x260(benchmark::State& state) {
    gfx::Bitmap surface(kWidth, kHeight);
    gfx::Pictures pictures(Lookup);
    gfx::Sprite tree;
    if (!tree.Load(&pictures, "TREE", "TREE_MASK")) state.SkipWithError("fixture did not load");
    tree.x = 190;
    tree.y = 50;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.Draw(surface));
        benchmark::ClobberMemory();
    }
}

void Decode(benchmark::State& state, const dibw::Bytes& bytes) {
    gfx::Bitmap out;
    for (auto _ : state) {
        if (!gfx::DecodeDib(bytes.data(), bytes.size(), &out)) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(out.pixels.data());
    }
    // The rate counts encoded input bytes, not decoded pixels, so compressed and uncompressed
    // figures are not directly comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Decode8Bit960x360(benchmark::State& state) { Decode(state, Picture(8, Indices(960, 360, 1))); }
void BM_DecodeRle4_293x162(benchmark::State& state) { Decode(state, Picture(4, Indices(293, 162, 7), 2)); }

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_CopyFrame);
BENCHMARK(BM_OrFrame);
BENCHMARK(BM_AndFrame);
BENCHMARK(BM_MaskedSprite100x260);
BENCHMARK(BM_Decode8Bit960x360);
BENCHMARK(BM_DecodeRle4_293x162);

}  // namespace
