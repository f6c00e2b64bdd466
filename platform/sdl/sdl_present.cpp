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
    std::condition_variable wake;     // to the thread: work waits, or stop
    std::condition_variable settled;  // to the game: a take done, or nothing in the thread's hands
    const uint32_t* take = nullptr;   // rows to take from the game's frame (Drawn, or Show)
    const uint32_t* drawn = nullptr;  // the game's frame taken (or to be) since Drawn, until shown
    int32_t width = 0;
    int32_t height = 0;
    bool whole = false;            // every row, and the black around them
    bool show = false;             // what was taken goes to the window
    bool showBeforeTake = false;   // that show came before the take waiting beside it
    bool busy = false;             // a take or a show in the thread's hands
    bool stop = false;
};

// The showing side's own: the thread's, or the game's where there is no thread.
struct Screen {
    SDL_Window* window = nullptr;
    bool x11 = false;
    SDL_Surface* shownOn = nullptr;  // the window surface the last frame went to
    std::vector<uint32_t> frame;     // the last frame taken
    std::vector<uint8_t> rows;       // its rows that changed since the last one shown
    bool changed = false;            // any of them
    bool whole = false;              // a new size: every row goes
    int32_t width = 0;
    int32_t height = 0;
    std::thread* thread = nullptr;  // never destroyed: a process may end without Close()
};

// The memory the game draws into (Lend): the window surface's own pixels, or `own`.
struct Lent {
    uint32_t* memory = nullptr;
    SDL_Surface* surface = nullptr;  // when memory is its pixels
    std::vector<uint32_t> own;
    bool stale = false;  // the window changed: SDL may make its surface anew
    // The surface was lent since the last show: what the game drew there is not on the screen,
    // so its rows cannot tell what the screen shows (a copy shown instead, as the shell's
    // overlays are, must be drawn whole).
    bool unshown = false;
};

Mailbox mail;
Screen screen;
Lent lent;

// The rows of `pixels` that differ from the last frame taken, copied into it and flagged
// until they are shown (all of them when the frame's size changed). Most title frames
// repeat the last one: nothing is flagged, and nothing is sent.
void TakeRows(const uint32_t* pixels, int32_t width, int32_t height) {
    const size_t size = static_cast<size_t>(width) * height;
    if (screen.width != width || screen.height != height || screen.frame.size() != size) {
        screen.frame.assign(size, 0);
        screen.rows.assign(static_cast<size_t>(height), 1);
        screen.width = width;
        screen.height = height;
        screen.whole = true;
        screen.changed = true;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* from = pixels + static_cast<size_t>(y) * width;
        uint32_t* to = &screen.frame[static_cast<size_t>(y) * width];
        if (std::memcmp(to, from, rowBytes) == 0) continue;
        std::memcpy(to, from, rowBytes);
        screen.rows[static_cast<size_t>(y)] = 1;
        screen.changed = true;
    }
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

// The rows taken and not yet shown, onto the window.
void ShowTaken(bool whole) {
    whole = whole || screen.whole;
    if (whole || screen.changed) Draw(screen.frame.data(), screen.width, screen.height, whole, false);
    std::fill(screen.rows.begin(), screen.rows.end(), 0);
    screen.changed = false;
    screen.whole = false;
}

void RunThread() {
#if defined(__linux__)
    // Woken by the game's thread, this one must not take that thread's processor from it
    // in the middle of its frame: a batch thread does not preempt on waking.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
    std::unique_lock<std::mutex> lock(mail.mutex);
    for (;;) {
        mail.wake.wait(lock, [] { return mail.stop || mail.take != nullptr || mail.show; });
        if (mail.stop) return;
        if (mail.show && (mail.take == nullptr || mail.showBeforeTake)) {
            const bool whole = mail.whole;
            mail.whole = false;
            mail.show = false;
            mail.showBeforeTake = false;
            lock.unlock();
            ShowTaken(whole);
            lock.lock();
        } else {
            // Under the lock: the game's frame is read while the game waits for its next
            // frame, and a Show that comes meanwhile waits for the take to end.
            TakeRows(mail.take, mail.width, mail.height);
            mail.take = nullptr;
        }
        mail.busy = mail.take != nullptr || mail.show;
        mail.settled.notify_all();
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

// Whether the surface lent to the game is still the window's: SDL makes a new one (and
// frees the old) on the next SDL_GetWindowSurface once the window has changed.
bool LentSurfaceStands() {
    if (lent.surface == nullptr || lent.stale) return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(screen.window, &width, &height);
    return width == lent.surface->w && height == lent.surface->h;
}

// The frame lent in the window's surface moves to memory of our own while the surface still
// holds it, before anything may ask SDL for the surface again. Returns where it now is.
const uint32_t* KeepLentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    if (lent.surface == nullptr) return pixels;
    const uint32_t* from = lent.memory;
    lent.own.assign(from, from + static_cast<size_t>(width) * height);
    lent.memory = lent.own.data();
    lent.surface = nullptr;
    return pixels == from ? lent.memory : pixels;
}

}  // namespace

void Open(SDL_Window* window) {
    screen.window = window;
    const char* driver = SDL_GetCurrentVideoDriver();
    screen.x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
}

uint32_t* Lend(int32_t width, int32_t height) {
    if (screen.window == nullptr) return nullptr;
    const size_t size = static_cast<size_t>(width) * height;
    int areaWidth = 0;
    int areaHeight = 0;
    SDL_GetWindowSize(screen.window, &areaWidth, &areaHeight);
    // The window at one time over: its surface, when in our layout with rows of the frame's
    // width, is the frame itself.
    if (areaWidth == width && areaHeight == height) {
        if (LentSurfaceStands()) {
            lent.unshown = true;
            return lent.memory;
        }
        KeepLentFrame(nullptr, width, height);
        Settle();
        SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
        lent.stale = false;
        if (surface != nullptr && OurLayout(surface) && surface->w == width && surface->h == height &&
            surface->pitch == width * 4) {
            uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
            if (lent.memory != nullptr) std::memcpy(pixels, lent.memory, size * 4);
            lent.memory = pixels;
            lent.surface = surface;
            lent.unshown = true;
            return pixels;
        }
    }
    KeepLentFrame(nullptr, width, height);
    if (lent.own.size() != size) lent.own.resize(size);
    lent.memory = lent.own.data();
    return lent.memory;
}

void WindowChanged() { lent.stale = true; }

void Drawn(const uint32_t* pixels, int32_t width, int32_t height) {
    if (screen.window == nullptr || !Threaded(width, height)) return;
    {
        std::lock_guard<std::mutex> lock(mail.mutex);
        if (mail.take != nullptr) return;  // a copy not yet taken: the frame goes with Show
        mail.take = pixels;
        mail.drawn = pixels;
        mail.width = width;
        mail.height = height;
        mail.showBeforeTake = mail.show;
        mail.busy = true;
    }
    StartThread();
    mail.wake.notify_one();
}

void Show(const uint32_t* pixels, int32_t width, int32_t height, bool whole) {
    if (screen.window == nullptr) return;
    // Drawn straight into the surface: nothing to copy, and nothing to compare it with.
    if (pixels == lent.memory && LentSurfaceStands()) {
        SDL_UpdateWindowSurface(screen.window);
        screen.width = 0;  // the last frame taken is not the one shown
        lent.unshown = false;
        return;
    }
    whole = whole || lent.unshown;
    lent.unshown = false;
    pixels = KeepLentFrame(pixels, width, height);
    if (!Threaded(width, height)) {
        Settle();
        mail.drawn = nullptr;
        SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
        lent.stale = false;
        if (surface == nullptr) return;
        if (OurLayout(surface) && platform::FitFrame(surface->w, surface->h, width, height).scale == 1) {
            Draw(pixels, width, height, whole, true);
        } else {
            TakeRows(pixels, width, height);
            ShowTaken(whole);
        }
        return;
    }
    StartThread();
    {
        std::unique_lock<std::mutex> lock(mail.mutex);
        // The game's frame may change once this returns: its take must be over.
        mail.settled.wait(lock, [] { return mail.take == nullptr; });
        if (mail.drawn != pixels || mail.width != width || mail.height != height) {
            // A frame not handed over while the game waited (the first, one under an overlay,
            // a paint the system asked for) is taken now, straight from the caller's pixels:
            // no copy of a whole frame is kept for it.
            mail.take = pixels;
            mail.width = width;
            mail.height = height;
            mail.showBeforeTake = mail.show;
            mail.busy = true;
            mail.wake.notify_one();
            mail.settled.wait(lock, [] { return mail.take == nullptr; });
        }
        mail.drawn = nullptr;
        mail.whole = mail.whole || whole;
        mail.show = true;
        mail.busy = true;
    }
    mail.wake.notify_one();
}

void Settle() {
    std::unique_lock<std::mutex> lock(mail.mutex);
    mail.settled.wait(lock, [] { return !mail.busy; });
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
    lent = Lent();
}

}  // namespace sdl_present
