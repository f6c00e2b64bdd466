#include "platform/sdl/sdl_present.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/fit_frame.h"
#include "platform/sdl/pixel_repeat.h"

namespace sdl_present {

namespace {

// What the game's thread hands to the presenting one. Guarded by `mutex`.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable wake;     // to the thread: a frame waits, or stop
    std::condition_variable settled;  // to the game: nothing in the thread's hands
    std::vector<uint32_t> frame;      // the newest frame, whole
    int32_t width = 0;
    int32_t height = 0;
    bool whole = false;     // every row, and the black around them
    bool pending = false;   // a frame not yet taken
    bool inFlight = false;  // handed over and not yet shown
    bool stop = false;
};

// The showing side's own: the thread's, or the game's where there is no thread.
struct Screen {
    SDL_Window* window = nullptr;
    bool x11 = false;
    SDL_Surface* shownOn = nullptr;  // the window surface the last frame went to
    std::vector<uint32_t> frame;     // the last frame shown
    std::vector<uint8_t> rows;       // its rows that changed with it, one flag each
    int32_t width = 0;
    int32_t height = 0;
    std::thread* thread = nullptr;  // never destroyed: a process may end without Close()
};

Mailbox mail;
Screen screen;

// The rows of `pixels` that differ from the last frame shown, copied into it and flagged in
// rows (all of them when *whole, or when the frame's size changed: then *whole too). False
// when nothing changed: most title frames repeat the last one, and nothing is sent.
bool TakeRows(const uint32_t* pixels, int32_t width, int32_t height, bool* whole) {
    const size_t size = static_cast<size_t>(width) * height;
    if (screen.width != width || screen.height != height || screen.frame.size() != size) {
        screen.frame.assign(size, 0);
        screen.rows.assign(static_cast<size_t>(height), 0);
        screen.width = width;
        screen.height = height;
        *whole = true;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    bool any = *whole;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* from = pixels + static_cast<size_t>(y) * width;
        uint32_t* to = &screen.frame[static_cast<size_t>(y) * width];
        const bool changed = *whole || std::memcmp(to, from, rowBytes) != 0;
        if (changed) std::memcpy(to, from, rowBytes);
        screen.rows[static_cast<size_t>(y)] = changed ? 1 : 0;
        any = any || changed;
    }
    return any;
}

bool OurLayout(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The rows flagged in screen.rows (all when whole) from frame onto the window's surface.
// Direct: at one time over, the surface itself holds the last frame, and the rows that
// differ from it are the ones shown.
void Draw(const uint32_t* frame, int32_t width, int32_t height, bool whole, bool direct) {
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
    if (surface == nullptr) return;
    whole = whole || surface != screen.shownOn;
    screen.shownOn = surface;
    // Centred at the largest whole scale that fits: the window's own scale in a window, as
    // large as the screen allows in fullscreen. A surface smaller than the frame shows its
    // top-left corner.
    const platform::FrameFit fit = platform::FitFrame(surface->w, surface->h, width, height);
    const int32_t scale = fit.scale;
    const SDL_Rect where = {fit.left, fit.top, width * scale, height * scale};
    if (whole && (where.x > 0 || where.y > 0)) SDL_FillRect(surface, nullptr, 0);
    const int32_t columns = std::min(width, surface->w / scale);
    const int32_t visibleRows = std::min(height, surface->h / scale);
    const bool ours = OurLayout(surface);
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t y = 0; y < visibleRows; ++y) {
        const uint32_t* from = frame + static_cast<size_t>(y) * width;
        uint8_t* top = static_cast<uint8_t*>(surface->pixels) +
                       static_cast<size_t>(where.y + y * scale) * surface->pitch + static_cast<size_t>(where.x) * 4;
        if (!whole && (direct ? std::memcmp(top, from, static_cast<size_t>(columns) * 4) == 0
                              : screen.rows[static_cast<size_t>(y)] == 0)) {
            continue;
        }
        if (first < 0) first = y;
        last = y;
        if (!ours) continue;
        // Once across, then copied down: each scaled row is written once.
        pixel_repeat::RepeatRow(from, columns, scale, reinterpret_cast<uint32_t*>(top));
        const size_t rowBytes = static_cast<size_t>(columns) * scale * 4;
        for (int32_t k = 1; k < scale; ++k) std::memcpy(top + static_cast<size_t>(k) * surface->pitch, top, rowBytes);
    }
    if (first < 0) return;
    const int32_t bandRows = last - first + 1;
    if (!ours) {
        // Another layout: SDL converts (and scales, nearest neighbour at whole factors).
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame), width, height, 32,
                                                               width * 4, SDL_PIXELFORMAT_RGB888);
        if (from == nullptr) return;
        SDL_Rect band = {0, first, width, bandRows};
        SDL_Rect to = {where.x, where.y + first * scale, width * scale, bandRows * scale};
        SDL_BlitScaled(from, &band, surface, &to);
        SDL_FreeSurface(from);
    }
    if (whole) {
        SDL_UpdateWindowSurface(screen.window);
    } else {
        const SDL_Rect band = {0, where.y + first * scale, surface->w, bandRows * scale};
        SDL_UpdateWindowSurfaceRects(screen.window, &band, 1);
    }
}

void RunThread() {
#if defined(__linux__)
    // Woken by the game's thread, this one must not take that thread's processor from it
    // in the middle of its frame: a batch thread does not preempt on waking.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mail.mutex);
            mail.wake.wait(lock, [] { return mail.stop || (mail.inFlight && mail.pending); });
            if (mail.stop) return;
        }
        bool whole = false;
        bool any = false;
        {
            std::lock_guard<std::mutex> lock(mail.mutex);
            whole = mail.whole;
            any = TakeRows(mail.frame.data(), mail.width, mail.height, &whole);
            mail.whole = false;
            mail.pending = false;
        }
        if (any) Draw(screen.frame.data(), screen.width, screen.height, whole, false);
        std::lock_guard<std::mutex> lock(mail.mutex);
        if (!mail.pending) {
            mail.inFlight = false;
            mail.settled.notify_all();
        }
    }
}

void StartThread() {
    if (screen.thread != nullptr) return;
    // Signals go to the game's thread, whose loop answers them.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    screen.thread = new std::thread(RunThread);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The thread only where the frame is repeated, and only on X11, whose Xlib copes with a
// second thread; elsewhere (and at one time) the game's thread shows the frame itself.
bool Threaded(int32_t width, int32_t height) {
    if (!screen.x11) return false;
    int areaWidth = 0;
    int areaHeight = 0;
    SDL_GetWindowSize(screen.window, &areaWidth, &areaHeight);
    return platform::FitFrame(areaWidth, areaHeight, width, height).scale > 1;
}

}  // namespace

void Open(SDL_Window* window) {
    screen.window = window;
    const char* driver = SDL_GetCurrentVideoDriver();
    screen.x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
}

void Show(const uint32_t* pixels, int32_t width, int32_t height, bool whole) {
    if (screen.window == nullptr) return;
    if (!Threaded(width, height)) {
        Settle();
        SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
        if (surface == nullptr) return;
        if (OurLayout(surface) && platform::FitFrame(surface->w, surface->h, width, height).scale == 1) {
            Draw(pixels, width, height, whole, true);
        } else if (TakeRows(pixels, width, height, &whole)) {
            Draw(screen.frame.data(), width, height, whole, false);
        }
        return;
    }
    // The whole frame, at once: the thread finds what changed.
    {
        std::lock_guard<std::mutex> lock(mail.mutex);
        mail.frame.assign(pixels, pixels + static_cast<size_t>(width) * height);
        mail.width = width;
        mail.height = height;
        mail.whole = mail.whole || whole;
        mail.pending = true;
        mail.inFlight = true;
    }
    StartThread();
    mail.wake.notify_one();
}

void Settle() {
    std::unique_lock<std::mutex> lock(mail.mutex);
    mail.settled.wait(lock, [] { return !mail.inFlight; });
}

void Close() {
    if (screen.thread != nullptr) {
        {
            std::lock_guard<std::mutex> lock(mail.mutex);
            mail.stop = true;
        }
        mail.wake.notify_one();
        screen.thread->join();
        delete screen.thread;
        screen.thread = nullptr;
    }
    screen.window = nullptr;
}

}  // namespace sdl_present
