/* The floors' stopwatch, as bench_runtime measures the game: CPU time per second of wall time
 * and the frame period, over the given seconds after one of warm-up. */
#pragma once

#include <math.h>
#include <stdio.h>
#include <time.h>

typedef struct {
    double seconds; /* 0: never done */
    double start, cpuStart, measureStart, last, worst;
    int frames;
} Stopwatch;

static double WallMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static double CpuMs(void) { return 1000.0 * (double)clock() / CLOCKS_PER_SEC; }

static void StopwatchStart(Stopwatch* s, double seconds) {
    const Stopwatch fresh = {seconds, WallMs(), 0, 0, 0, 0, 0};
    *s = fresh;
}

/* Once a frame is on its way to the screen; nonzero when the time is up. */
static int StopwatchFrame(Stopwatch* s) {
    const double now = WallMs();
    if (s->seconds <= 0 || now - s->start < 1000) return 0;
    if (s->frames == 0) {
        s->cpuStart = CpuMs();
        s->measureStart = now;
    } else if (fabs(now - s->last - 1000.0 / 30) > s->worst) {
        s->worst = fabs(now - s->last - 1000.0 / 30);
    }
    s->last = now;
    ++s->frames;
    return now - s->start >= s->seconds * 1000;
}

/* Resident memory now, from /proc/self/status; 0 where there is none. */
static long RssKb(void) {
    long kb = 0;
    char line[128];
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL) return 0;
    while (fgets(line, sizeof line, status) != NULL) {
        if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    }
    fclose(status);
    return kb;
}

/* "NAME: cpu_pct=... mean_ms=... worst_offset_ms=... frames=... rss_kb=..." and `more`. */
static void StopwatchReport(const Stopwatch* s, const char* name, const char* more) {
    if (s->frames < 2) return;
    const double wall = s->last - s->measureStart;
    printf("%s: cpu_pct=%.2f mean_ms=%.2f worst_offset_ms=%.2f frames=%d rss_kb=%ld%s\n", name,
           100 * (CpuMs() - s->cpuStart) / wall, wall / (s->frames - 1), s->worst, s->frames, RssKb(), more);
}
