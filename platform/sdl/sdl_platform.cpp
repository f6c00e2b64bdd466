// The SDL2 backend: one window, shown straight through the window's own surface (or a
// renderer on the graphics card, see WantsRenderer); SDL events as messages; the
// keyboard and game controllers in virtual-key codes; a millisecond clock that does not
// burn the CPU.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/common/fit_frame.h"
#include "platform/common/pointer_latch.h"
#include "platform/common/message_pump.h"
#include "platform/key_latch.h"
#include "platform/sdl/gpu_probe.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/poll_clock.h"
#include "platform/sdl/precise_sleep.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_shutdown.h"

#if defined(KD_WATCH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define KD_ASK_X11 1
#endif

namespace platform {

namespace {

struct MainWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t frameWidth = 0;  // the frame as the game draws it, before scaling
    int32_t frameHeight = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    std::function<void()> onPaint;
    MessagePump pump;
    bool painting = false;
    bool pumped = false;             // the display was read since the queue last ran empty
    bool showWhole = true;           // the screen may not hold the last frame (new, exposed)
    int32_t left = 0;                // where the client area was asked to be
    int32_t top = 0;
    bool placed = false;
    int32_t scale = 1;
    bool fullscreen = false;
    bool byHand = false;  // fullscreen made by sizing the window, with no window manager
    int windowedX = 0;    // where the client area was before fullscreen by hand
    int windowedY = 0;
    bool frameShown = false;
    bool drawnShown = false;  // a frame the game drew has been on the screen
};

// Every thread of the game allocates from one malloc arena. glibc gives each thread that
// allocates an arena of its own, and what a thread leaves there stays resident: SDL's ALSA
// device watch leaves ALSA's configuration in its arena (some 300 KB, freed later into the
// arena's top, which glibc hands back only past a trim threshold it raises to 1.4 MB once the
// game has freed a frame). No thread of the game allocates once it runs, so sharing costs
// nothing. Set as the program starts, before there is any thread.
#if defined(__GLIBC__)
[[maybe_unused]] const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
#endif

MainWindow mainWindow;
std::string lastError;
KeyLatch latch;
PointerLatch pointer;
bool padsOpen = false;
std::string padMappings;  // gamecontrollerdb.txt in the data directory

constexpr uint64_t kNanosPerMilli = 1000000;

void SleepUntilNanos(uint64_t when) {
    using namespace std::chrono;
    std::this_thread::sleep_until(
        steady_clock::time_point(duration_cast<steady_clock::duration>(nanoseconds(when))));
}

PollClock& Clock() {
    static PollClock clock(precise_sleep::Now, SleepUntilNanos);
    return clock;
}

// Only drivers that put the window on a screen someone sees, in SDL's own order: left to
// itself SDL falls back on its off-screen driver and the game would run unseen. Wayland
// is left out with no compositor in sight, where libwayland would only print a complaint.
void ChooseVideoDrivers() {
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return;  // the user's choice stands
    const bool compositor =
        SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !compositor) continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

bool OpenVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    ChooseVideoDrivers();
    // A window among others: leave the desktop's compositor and screen saver alone.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL is shut down by Shutdown, never from an exit handler, which may run with the
    // display already gone.
    if (sdl_shutdown::StartVideo()) return true;
    // An X server whose last client has just left resets itself, and for that moment it
    // drops new connections: try again a few times before calling the display gone.
    const char* display = SDL_getenv("DISPLAY");
    for (int retry = 0; retry < 10 && display != nullptr && *display != 0; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (sdl_shutdown::StartVideo()) return true;
    }
    return false;
}

bool Fail(const char* what) {
    lastError = std::string(what) + ": " + SDL_GetError();
    return false;
}

// A renderer, which scales the frame on the graphics card, where the player names one in
// SDL_RENDER_DRIVER, asks for the card, or leaves it to us and the system shows a card.
// Otherwise the window's surface: without a card, Mesa's software GL costs threads and tens
// of megabytes, and SDL's own software renderer would only copy the frame once more on its
// way to that surface.
bool WantsRenderer(Renderer asked) {
    const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
    if (driver != nullptr && *driver != 0) return std::strcmp(driver, "software") != 0;
    if (asked == Renderer::Auto) return gpu_probe::CardShown();
    return asked == Renderer::Gpu;
}

// The window surface, shown from sdl_present.
bool OpenSurface(SDL_Window* window) {
    // The display's own image calls (shared memory on X11) put the surface on the
    // screen; SDL would otherwise go through a GL texture to get there.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) return false;
    sdl_present::Open(window);
    return true;
}

// The frame's own size decides the texture; the window keeps its size regardless.
bool FitTexture(int32_t width, int32_t height) {
    MainWindow& w = mainWindow;
    if (w.texture != nullptr && w.textureWidth == width && w.textureHeight == height) return true;
    if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
    // 0x00RRGGBB words, as the game draws them.
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    w.textureWidth = w.texture != nullptr ? width : 0;
    w.textureHeight = w.texture != nullptr ? height : 0;
    return w.texture != nullptr;
}

// A window manager puts its frame, not the client area, at the corner asked for. Once it
// has framed the window and SDL knows the borders, SDL can move the frame so that the
// client area sits at the corner, as on Windows. Only once: after that the window is the
// player's to move.
void PlaceOnceFramed() {
    MainWindow& w = mainWindow;
    if (w.placed) return;
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(w.window, &top, &left, nullptr, nullptr) != 0) return;
    if (top == 0 && left == 0) return;  // not framed: not yet, or no window manager at all
    w.placed = true;
    SDL_SetWindowPosition(w.window, w.left, w.top);
}

// Whether a window manager runs, which would answer SDL's request to go fullscreen. Only
// X11 can be without one; elsewhere the desktop always has its compositor.
bool WindowManagerRuns(SDL_Window* window) {
#ifdef KD_ASK_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &value);
    if (value != nullptr) XFree(value);
    return status == Success && type == XA_WINDOW && count == 1;
#else
    (void)window;
    return true;
#endif
}

void SetIcon(const WindowParams& params) {
    if (params.iconPixels == nullptr || params.iconSize <= 0) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(params.iconPixels), params.iconSize, params.iconSize, 32, params.iconSize * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;  // a window without its icon is still the game
    SDL_SetWindowIcon(mainWindow.window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

bool OpenDisplay(const char* className) {
    Clock().Interrupt();
    // X11 reads the class (res_name and res_class alike) from the environment as video
    // starts, and only then: video starts once, here. (Started and stopped to measure the
    // screen, it used to be the X server's last client for a moment, and a server that
    // resets itself then refuses the next connection.)
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", className, 1);
    if (OpenVideo()) return true;
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        SDL_SetError("DISPLAY is not set");
        return Fail("cannot open the display");
    }
    return Fail((std::string("cannot open the display ") + display).c_str());
}

void ScreenSize(int32_t* width, int32_t* height) {
    Clock().Interrupt();
    *width = 0;
    *height = 0;
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    }
}

void WorkAreaSize(int32_t* width, int32_t* height) {
    Clock().Interrupt();
    SDL_Rect usable;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        *width = usable.w;
        *height = usable.h;
        return;
    }
    ScreenSize(width, height);
}

bool CreateMainWindow(const WindowParams& params) {
    Clock().Interrupt();
    MainWindow& w = mainWindow;
    if (!OpenDisplay(params.className)) return false;

    // How the frame is shown is settled before the window exists, so that the window is
    // made and mapped once: a GL renderer would otherwise remake it.
    const bool renderer = WantsRenderer(params.renderer);
    const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
    // SDL's first choice, named or not, is OpenGL.
    const bool gl = renderer && (driver == nullptr || *driver == 0 || std::strncmp(driver, "opengl", 6) == 0);
    // Fixed size (no SDL_WINDOW_RESIZABLE), minimisable, shown at once; SDL places the
    // client area itself at the given corner.
    const int32_t scale = std::max<int32_t>(1, params.scale);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (gl) flags |= SDL_WINDOW_OPENGL;
    w.window = SDL_CreateWindow(params.title, params.left, params.top, params.width * scale,
                                params.height * scale, flags);
    if (w.window == nullptr) return Fail("cannot create the window");
    SetIcon(params);

    if (renderer) {
        // No vsync: the game's pacer holds the rate. Whole multiples, never blurred.
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
        if (w.renderer == nullptr) {
            std::fprintf(stderr, "kippeldash: no renderer on the graphics card (%s): the window's own pixels instead\n",
                         SDL_GetError());
            if (!OpenSurface(w.window)) return Fail("cannot draw into the window");
        }
    } else if (!OpenSurface(w.window)) {
        return Fail("cannot draw into the window");
    }

    w.left = params.left;
    w.top = params.top;
    w.frameWidth = params.width;
    w.frameHeight = params.height;
    w.scale = scale;
    w.onPaint = params.onPaint;
    w.pump.Invalidate();  // the first paint, as a newly shown window gets
    if (params.fullscreen) ToggleFullscreen();
    return true;
}

bool ToggleFullscreen() {
    Clock().Interrupt();
    sdl_present::Settle();
    MainWindow& w = mainWindow;
    if (w.window == nullptr) return false;
    sdl_present::WindowChanged();
    w.showWhole = true;
    w.pump.Invalidate();
    if (w.byHand) {
        SDL_SetWindowSize(w.window, w.frameWidth * w.scale, w.frameHeight * w.scale);
        SDL_SetWindowPosition(w.window, w.windowedX, w.windowedY);
        w.byHand = false;
        w.fullscreen = false;
        return false;
    }
    if (!w.fullscreen && !WindowManagerRuns(w.window)) {
        // No window manager would answer SDL's request to go fullscreen: the window covers
        // its screen itself.
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.window)), &screen) != 0) {
            return false;
        }
        SDL_GetWindowPosition(w.window, &w.windowedX, &w.windowedY);
        SDL_SetWindowSize(w.window, screen.w, screen.h);
        SDL_SetWindowPosition(w.window, screen.x, screen.y);
        w.byHand = true;
        w.fullscreen = true;
        return true;
    }
    w.fullscreen = !w.fullscreen;
    SDL_SetWindowFullscreen(w.window, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return w.fullscreen;
}

bool WindowActive() {
    Clock().Interrupt();
    return mainWindow.window != nullptr &&
           (SDL_GetWindowFlags(mainWindow.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

const char* LastError() { return lastError.c_str(); }

Message TakeMessage() {
    Clock().Interrupt();
    MainWindow& w = mainWindow;
    // A stop signal or the window gone ends the loop at once: the display may be gone too.
    if (sdl_shutdown::StopRequested(w.window)) return Message::Quit;
    // One look at the display per turn of the loop: what it brings is handed out an event
    // per call, and anything later waits for the next turn.
    if (!w.pumped) {
        sdl_present::Settle();
        SDL_PumpEvents();
        sdl_audio::Poll();
        w.pumped = true;
    }
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (event.type == SDL_QUIT) w.pump.PostQuit();
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) w.pump.PostQuit();
            sdl_present::Settle();
            PlaceOnceFramed();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) sdl_present::WindowChanged();
                w.pump.Invalidate();
                w.showWhole = true;
            }
        }
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            const Uint16 mod = event.key.keysym.mod;
            latch.Down(sdl_keys::VirtualKeyFor(event.key.keysym.scancode, event.key.keysym.sym, (mod & KMOD_NUM) != 0),
                       (mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0);
        }
        if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN) {
            int areaWidth = 0;
            int areaHeight = 0;
            SDL_GetWindowSize(w.window, &areaWidth, &areaHeight);
            const int x = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
            const int y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
            pointer.Move(areaWidth, areaHeight, x, y, w.frameWidth, w.frameHeight);
            if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) pointer.Press();
        }
        if (event.type == SDL_MOUSEWHEEL) {
            pointer.Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) pointer.Leave();
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            latch.Down(sdl_pads::VirtualKeyFor(static_cast<SDL_GameControllerButton>(event.cbutton.button)));
        }
        sdl_pads::OnEvent(event);
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0) {
            sdl_audio::DeviceRemoved(event.adevice.which);
        }
        if (event.type == SDL_RENDER_DEVICE_RESET && w.texture != nullptr) {
            // The GPU lost its textures: the next paint makes the frame's anew.
            SDL_DestroyTexture(w.texture);
            w.texture = nullptr;
            w.pump.Invalidate();
        }
        return Message::Handled;
    }
    const Message next = w.pump.Next([] {
        MainWindow& shown = mainWindow;
        if (shown.onPaint == nullptr) return;
        shown.painting = true;
        shown.onPaint();
        shown.painting = false;
    });
    if (next == Message::Empty) w.pumped = false;
    return next;
}

void Invalidate() {
    Clock().Interrupt();
    mainWindow.pump.Invalidate();
}

void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height, bool unchanged) {
    Clock().Interrupt();
    MainWindow& w = mainWindow;
    if (!w.painting || width <= 0 || height <= 0) return;
    // The window's own pixels hold the last frame shown until it is exposed or resized: the
    // same frame again is not sent (most frames of the title repeat the last one).
    if (unchanged && w.frameShown && !w.showWhole && w.renderer == nullptr) return;
    w.frameShown = true;
    if (w.renderer != nullptr) {
        if (!FitTexture(width, height)) return;
        int outputWidth = 0;
        int outputHeight = 0;
        SDL_GetRendererOutputSize(w.renderer, &outputWidth, &outputHeight);
        const FrameFit fit = FitFrame(outputWidth, outputHeight, width, height);
        const SDL_Rect to = {fit.left, fit.top, width * fit.scale, height * fit.scale};
        SDL_UpdateTexture(w.texture, nullptr, pixels, width * 4);
        SDL_RenderClear(w.renderer);
        SDL_RenderCopy(w.renderer, w.texture, nullptr, &to);
        SDL_RenderPresent(w.renderer);
        return;
    }
    sdl_present::Show(pixels, width, height, w.showWhole);
    w.showWhole = false;
}

uint32_t* FrameMemory(int32_t width, int32_t height) {
    Clock().Interrupt();
    if (mainWindow.renderer != nullptr || width <= 0 || height <= 0) return nullptr;
    return sdl_present::Lend(width, height);
}

void FrameDrawn(const uint32_t* pixels, int32_t width, int32_t height) {
    Clock().Interrupt();
    MainWindow& w = mainWindow;
    if (width <= 0 || height <= 0) return;
    // The first frame goes to the screen as soon as it is drawn, not a frame's wait later:
    // the window's own first paint came before it and showed nothing. The pacer's wait and
    // the paint after it are the same as for every frame.
    if (!w.drawnShown && w.onPaint != nullptr) {
        w.drawnShown = true;
        w.painting = true;
        w.onPaint();
        w.painting = false;
        return;
    }
    if (w.renderer == nullptr) sdl_present::Drawn(pixels, width, height);
}

void ReadPointer(Pointer* out) { *out = pointer.Take(); }

void ReadKeyboard(uint8_t keys[256]) {
    Clock().Interrupt();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    sdl_keys::Snapshot(state, count, (SDL_GetModState() & KMOD_NUM) != 0, keys);
    latch.Apply(keys);
    // Controllers are looked for once the first frame is on the screen, so as not to hold
    // it up; SDL then reports the ones already plugged in as newly added.
    if (!padsOpen && mainWindow.frameShown) {
        padsOpen = true;
        if (!padMappings.empty()) sdl_pads::LoadMappings(padMappings);
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    sdl_pads::Read(keys);
}

void UsePadMappings(const std::string& path) { padMappings = path; }

void SetTitle(const char* title) {
    Clock().Interrupt();
    sdl_present::Settle();
    if (mainWindow.window != nullptr) SDL_SetWindowTitle(mainWindow.window, title);
}

void PostQuit() {
    Clock().Interrupt();
    mainWindow.pump.PostQuit();
}

uint32_t Milliseconds() { return Clock().Read(); }

void Sleep(uint32_t milliseconds) {
    Clock().Interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// To the nanosecond the millisecond begins, which is where the poll would have ended: the
// clock read after it is that millisecond, a few tens of microseconds in.
bool SleepUntil(uint32_t milliseconds) {
    if (!precise_sleep::Available()) return false;
    Clock().Interrupt();
    const uint64_t nowMs = precise_sleep::Now() / kNanosPerMilli;
    const int32_t ahead = static_cast<int32_t>(milliseconds - static_cast<uint32_t>(nowMs));
    if (ahead > 0) precise_sleep::SleepUntil((nowMs + static_cast<uint64_t>(ahead)) * kNanosPerMilli);
    return true;
}

}  // namespace platform
