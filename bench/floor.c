/* The floor for bench/runtime.sh: the least an SDL2 program can do to keep a 480 x 360 frame
 * on screen at 30 fps (one window, its own surface, a static picture sent every frame, the
 * events read, a sleep to the next frame). It measures itself as bench_runtime does: CPU
 * time per second of wall time and the frame period, over ten seconds after one.
 *   floor [SECONDS]   (default 11; 0 runs until closed, for the start-up figures) */
#include <SDL.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "floor_stopwatch.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 11;
    const double period = 1000.0 / 30;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          480, 360, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != NULL ? SDL_GetWindowSurface(window) : NULL;
    if (surface == NULL) {
        fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    for (int y = 0; y < surface->h; ++y) {
        Uint32* row = (Uint32*)((Uint8*)surface->pixels + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) row[x] = 0x204060u + (Uint32)((x ^ y) & 0x3F);
    }
    Stopwatch watch;
    StopwatchStart(&watch, seconds);
    double next = watch.start;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) goto done;
        }
        SDL_UpdateWindowSurface(window);
        if (StopwatchFrame(&watch)) break;
        next += period;
        const double wait = next - WallMs();
        if (wait > 0) {
            struct timespec t = {(time_t)(wait / 1000), (long)(fmod(wait, 1000) * 1e6)};
            nanosleep(&t, NULL);
        }
    }
    StopwatchReport(&watch, "floor", "");
done:
    SDL_Quit();
    return 0;
}
