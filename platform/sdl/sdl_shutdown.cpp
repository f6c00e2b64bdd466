// The way out. A stop signal only raises a flag that the loop reads as the quit message, so a
// frame (and a record being saved in it) always finishes. On X11, Xlib's own handlers would
// end the program with exit() from deep inside Xlib; the exit handlers then talked to the
// broken connection again, and either spun on it for good or tripped an assertion in Xlib.
// Ours never call back into Xlib: a lost connection leaves at once with _exit, a refused
// request (the window destroyed by someone else) ends the loop.
#include "platform/sdl/sdl_shutdown.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/display.h"
#include "platform/sdl/sdl_present.h"

#if defined(KD_WATCH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#define KD_X11_HANDLERS 1
#endif

namespace sdl_shutdown {

namespace {

// The status of a game that lost its window or its display.
constexpr int kLostStatus = 1;

volatile sig_atomic_t stopSignal = 0;
// Set from Xlib's error handler, which runs on whichever thread made the request: the
// frame's own when it is shown from one (sdl_present).
std::atomic<bool> windowLost{false};

void OnStopSignal(int signal) { stopSignal = signal; }

void SetAction(int signal, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void CatchStopSignals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old;
        // A signal ignored on purpose (nohup, a background job's SIGINT) stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        // A second signal of a kind ends the game the usual way at once, should the loop
        // ever fail to answer the first.
        SetAction(signal, OnStopSignal, SA_RESTART | SA_RESETHAND);
    }
    // A write to a display that is gone would end the game by SIGPIPE, silently, before the
    // read that tells Xlib the connection closed.
    SetAction(SIGPIPE, SIG_IGN, 0);
}

// Straight to the file descriptor: nothing of stdio's state is trusted on these paths.
void Say(const char* line) {
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
}

void LoseWindow(const char* line) {
    if (windowLost.exchange(true)) return;
    Say(line);
}

#ifdef KD_X11_HANDLERS
Window watchedWindow = 0;

// Inside Xlib, with the display locked: note the fault and return.
int OnXError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        LoseWindow("kippeldash: the window was destroyed\n");
        return 0;
    }
    static char line[80];
    std::snprintf(line, sizeof line, "kippeldash: the display refused a request (X error %d)\n",
                  error->error_code);
    LoseWindow(line);
    return 0;
}

// The connection is gone: nothing more can be shown, and nothing may try on the way out.
int OnDisplayLost(Display*) {
    Say("kippeldash: the display closed the connection\n");
    _exit(kLostStatus);
}

// A window destroyed while nothing was being drawn into it refuses no request: its
// DestroyNotify says so instead. The display's raw events go no further than this.
int WatchEvents(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watchedWindow) {
        LoseWindow("kippeldash: the window was destroyed\n");
    }
    return 0;
}

void WatchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    watchedWindow = info.info.x11.window;
    SDL_SetEventFilter(WatchEvents, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}
#else
void WatchWindow(SDL_Window*) {}
#endif

}  // namespace

bool StartVideo() {
    CatchStopSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
#ifdef KD_X11_HANDLERS
    // Every start of X11 video puts SDL's error handler in, which ends in Xlib's.
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnDisplayLost);
#endif
    return true;
}

bool StopRequested(SDL_Window* window) {
    static SDL_Window* watched = nullptr;
    if (window != nullptr && window != watched) {
        watched = window;
        WatchWindow(window);
    }
    return stopSignal != 0 || windowLost;
}

}  // namespace sdl_shutdown

namespace platform {

int Shutdown(int status) {
    using namespace sdl_shutdown;
    // After the window was destroyed SDL would have only failing requests left to make, and
    // it puts Xlib's exiting handler back before their errors come in: leaving the connection
    // to the process's end is cleaner.
    sdl_present::Close();
    if (!windowLost) SDL_Quit();
    const int signal = stopSignal;
    if (signal != 0) {
        // Ended as that signal ends a program, so that whoever sent it sees that it did.
        SetAction(signal, SIG_DFL, 0);
        raise(signal);
        return 128 + signal;
    }
    return windowLost ? kLostStatus : status;
}

}  // namespace platform
