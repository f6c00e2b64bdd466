/* The full-redraw floor for bench/runtime.sh: the least an SDL2 program does to draw a whole
 * 480 x 360 frame every frame and keep it on screen at 30 fps: the background copied whole,
 * six masked 100 x 100 sprites moving over it, the frame repeated to the window's scale on its
 * own surface, SDL_UpdateWindowSurface, and one absolute clock_nanosleep to the next frame.
 * It measures itself as bench_runtime does: CPU time per second of wall time and the frame
 * period, over ten seconds after one.
 *   redraw_floor [SECONDS [SCALE]]   (default 11 and 1; SCALE 0: fullscreen, the largest
 *                                     whole scale that fits the screen) */
#include <SDL.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "floor_stopwatch.h"

enum { kWidth = 480, kHeight = 360, kSprite = 100, kSprites = 6 };

static Uint32 background[kWidth * kHeight];
static Uint32 scaled[kWidth * kHeight];
static Uint32* frame = scaled; /* at one time over, the window's own surface */
static Uint32 sprite[kSprite * kSprite];
static Uint8 mask[kSprite * kSprite];

static void Draw(int tick) {
    memcpy(frame, background, sizeof background);
    for (int s = 0; s < kSprites; ++s) {
        const int left = (tick * (s + 1) * 3 + s * 70) % (kWidth - kSprite);
        const int top = (s * 43 + tick * 2) % (kHeight - kSprite);
        for (int y = 0; y < kSprite; ++y) {
            Uint32* to = frame + (top + y) * kWidth + left;
            const Uint32* from = sprite + y * kSprite;
            const Uint8* m = mask + y * kSprite;
            for (int x = 0; x < kSprite; ++x) {
                if (m[x]) to[x] = from[x];
            }
        }
    }
}

/* The frame into the surface at its scale, centred: each pixel repeated across, each row down. */
static void Show(SDL_Surface* surface, int scale) {
    const int left = (surface->w - kWidth * scale) / 2;
    const int top = (surface->h - kHeight * scale) / 2;
    for (int y = 0; y < kHeight; ++y) {
        Uint8* row = (Uint8*)surface->pixels + (size_t)(top + y * scale) * surface->pitch + left * 4;
        Uint32* to = (Uint32*)row;
        const Uint32* from = frame + y * kWidth;
        for (int x = 0; x < kWidth; ++x) {
            for (int k = 0; k < scale; ++k) *to++ = from[x];
        }
        for (int k = 1; k < scale; ++k) memcpy(row + (size_t)k * surface->pitch, row, (size_t)kWidth * scale * 4);
    }
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 11;
    int scale = argc > 2 ? atoi(argv[2]) : 1;
    const int fullscreen = scale <= 0;
    const long period = 1000000000L / 30;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "redraw_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode mode;
    if (fullscreen && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        scale = mode.w / kWidth < mode.h / kHeight ? mode.w / kWidth : mode.h / kHeight;
    }
    if (scale < 1) scale = 1;
    SDL_Window* window =
        fullscreen ? SDL_CreateWindow("redraw floor", 0, 0, mode.w, mode.h, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS)
                   : SDL_CreateWindow("redraw floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      kWidth * scale, kHeight * scale, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != NULL ? SDL_GetWindowSurface(window) : NULL;
    if (surface == NULL) {
        fprintf(stderr, "redraw_floor: %s\n", SDL_GetError());
        return 1;
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) background[y * kWidth + x] = 0x204060u + (Uint32)((x ^ y) & 0x3F);
    }
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const int dx = x - kSprite / 2, dy = y - kSprite / 2;
            mask[y * kSprite + x] = dx * dx + dy * dy < (kSprite / 2) * (kSprite / 2);
            sprite[y * kSprite + x] = 0xC08020u + (Uint32)(x * 2);
        }
    }
    SDL_FillRect(surface, NULL, 0);
    if (scale == 1 && surface->pitch == kWidth * 4 && surface->w == kWidth && surface->h == kHeight) {
        frame = (Uint32*)surface->pixels;
    }
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    Stopwatch watch;
    StopwatchStart(&watch, seconds);
    for (int tick = 0;; ++tick) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) goto done;
        }
        Draw(tick);
        if (frame == scaled) Show(surface, scale);
        SDL_UpdateWindowSurface(window);
        if (StopwatchFrame(&watch)) break;
        next.tv_nsec += period;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    char more[32];
    snprintf(more, sizeof more, " scale=%d", scale);
    StopwatchReport(&watch, "redraw_floor", more);
done:
    SDL_Quit();
    return 0;
}
