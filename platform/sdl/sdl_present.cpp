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
    bool takeWhole = false;        // that take writes every row: the surface may not hold them
    bool whole = false;            // every row, and the black around them
    bool show = false;             // what was taken goes to the window
    bool showBeforeTake = false;   // that show came before the take waiting beside it
    bool busy = false;             // a take or a show in the thread's hands
    bool stop = false;
};

// The showing side's own: the thread's, or the game's where there is no thread. The window's
// surface itself holds the last frame taken, repeated to its scale: no copy of the frame is
// kept, and a row is told changed by comparing it with what the surface holds.
struct Screen {
    SDL_Window* window = nullptr;
    bool x11 = false;
    SDL_Surface* takenOn = nullptr;  // the surface the last frame was written to (null: none)
    int32_t width = 0;               // that frame's size
    int32_t height = 0;
    int32_t first = -1;  // the rows of the frame written there since the last send (none: -1)
    int32_t last = -1;
    bool whole = false;  // the next send sends the whole surface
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

bool OurLayout(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The game's frame (0x00RRGGBB, row by row) onto the window's surface: the rows that differ
// from what it holds (all of them when whole, or on a new surface or size), each repeated to
// the scale, and noted for the next send. Most title frames repeat the last one: nothing is
// written, and nothing is sent. Centred at the largest whole scale that fits: the window's
// own scale in a window, as large as the screen allows in fullscreen. A surface smaller than
// the frame shows its top-left corner.
void Take(const uint32_t* frame, int32_t width, int32_t height, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
    if (surface == nullptr) {
        screen.takenOn = nullptr;
        return;
    }
    whole = whole || surface != screen.takenOn || width != screen.width || height != screen.height;
    screen.takenOn = surface;
    screen.width = width;
    screen.height = height;
    const platform::FrameFit fit = platform::FitFrame(surface->w, surface->h, width, height);
    const int32_t scale = fit.scale;
    if (whole && (fit.left > 0 || fit.top > 0)) SDL_FillRect(surface, nullptr, 0);
    screen.whole = screen.whole || whole;
    const int32_t columns = std::min(width, surface->w / scale);
    const int32_t visibleRows = std::min(height, surface->h / scale);
    if (!OurLayout(surface)) {
        // Another layout: SDL converts (and scales, nearest neighbour at whole factors), and
        // the surface cannot be compared with the frame: all of it, every time.
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame), width, height, 32,
                                                               width * 4, SDL_PIXELFORMAT_RGB888);
        if (from == nullptr) return;
        SDL_Rect to = {fit.left, fit.top, width * scale, height * scale};
        SDL_BlitScaled(from, nullptr, surface, &to);
        SDL_FreeSurface(from);
        screen.whole = true;
        return;
    }
    const size_t rowBytes = static_cast<size_t>(columns) * scale * 4;
    for (int32_t y = 0; y < visibleRows; ++y) {
        const uint32_t* from = frame + static_cast<size_t>(y) * width;
        uint8_t* top = static_cast<uint8_t*>(surface->pixels) +
                       static_cast<size_t>(fit.top + y * scale) * surface->pitch + static_cast<size_t>(fit.left) * 4;
        // Only this file writes the surface, always a whole square per pixel.
        if (!whole && pixel_repeat::Repeats(reinterpret_cast<const uint32_t*>(top), from, columns, scale)) continue;
        if (screen.first < 0 || y < screen.first) screen.first = y;
        screen.last = std::max(screen.last, y);
        // Once across, then copied down: each scaled row is written once.
        pixel_repeat::RepeatRow(from, columns, scale, reinterpret_cast<uint32_t*>(top));
        for (int32_t k = 1; k < scale; ++k) std::memcpy(top + static_cast<size_t>(k) * surface->pitch, top, rowBytes);
    }
}

// Nothing written to the surface is left to send.
void Sent() {
    screen.first = -1;
    screen.last = -1;
    screen.whole = false;
}

// What was taken since the last send, onto the window: the band of rows written (the whole
// surface when whole).
void Send(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
    if (surface == nullptr) return;
    if (surface != screen.takenOn) {
        // Made anew since the take: it holds none of it, and the next take writes it whole.
        screen.takenOn = nullptr;
        Sent();
        return;
    }
    if (whole || screen.whole) {
        SDL_UpdateWindowSurface(screen.window);
    } else if (screen.first >= 0) {
        const platform::FrameFit fit = platform::FitFrame(surface->w, surface->h, screen.width, screen.height);
        const SDL_Rect band = {0, fit.top + screen.first * fit.scale, surface->w,
                               (screen.last - screen.first + 1) * fit.scale};
        SDL_UpdateWindowSurfaceRects(screen.window, &band, 1);
    }
    Sent();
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
            Send(whole);
            lock.lock();
        } else {
            // Under the lock: the game's frame is read while the game waits for its next
            // frame, and a Show that comes meanwhile waits for the take to end.
            Take(mail.take, mail.width, mail.height, mail.takeWhole);
            mail.take = nullptr;
            mail.takeWhole = false;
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
    screen.takenOn = nullptr;  // a new window's surface holds nothing yet
    Sent();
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
        Sent();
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
        Take(pixels, width, height, whole);
        Send(whole);
        return;
    }
    StartThread();
    {
        std::unique_lock<std::mutex> lock(mail.mutex);
        // The game's frame may change once this returns: its take must be over.
        mail.settled.wait(lock, [] { return mail.take == nullptr; });
        if (whole || mail.drawn != pixels || mail.width != width || mail.height != height) {
            // A frame not handed over while the game waited (the first, one under an overlay,
            // a paint the system asked for) is taken now, straight from the caller's pixels:
            // no copy of a whole frame is kept for it. So is one to show whole: the window
            // may have a new surface since the take, holding nothing.
            mail.take = pixels;
            mail.takeWhole = whole;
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
