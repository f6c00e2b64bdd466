#include "platform/headless/headless.h"

#include <cstring>

#include "platform/common/message_pump.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace platform {

namespace {

// A wait ends by polling the clock. Time stands still for the game's own reads, but a run
// of more reads of one millisecond than the game ever makes outside a wait moves it on to
// the next, so that a poll reaches its deadline without charging any work to the frame.
constexpr int kReadsPerMillisecond = 16;

struct State {
    headless::Setup setup;
    uint32_t now = 0;
    int readsOfNow = 0;
    bool windowOpen = false;
    MessagePump pump;
    std::function<void()> onPaint;
    bool painting = false;
    AudioPull pull = nullptr;  // set while the sound out is open
    void* pullContext = nullptr;
    int32_t framesPerMs = 0;
    bool audioPaused = true;
};

State state;
bool precise = true;  // SleepUntil sleeps; else the caller's own poll does

// Any call but a clock read ends a poll.
void Interrupt() { state.readsOfNow = 0; }

// Time moves on, and the sound out plays what that much time holds.
void MoveClock(uint32_t milliseconds) {
    state.now += milliseconds;
    if (state.pull == nullptr) return;
    int16_t frames[2 * 1024];
    int64_t left = int64_t{milliseconds} * state.framesPerMs;
    while (left > 0) {
        const int32_t count = left > 1024 ? 1024 : static_cast<int32_t>(left);
        if (state.audioPaused) {
            std::memset(frames, 0, sizeof frames);
        } else {
            state.pull(frames, count, state.pullContext);
        }
        state.setup.audio(frames, count);
        left -= count;
    }
}

}  // namespace

namespace headless {

void Start(Setup setup) {
    state = State{};
    state.setup = std::move(setup);
    state.now = state.setup.clockStart;
}

void UsePreciseSleep(bool on) { precise = on; }

void AdvanceClock(uint32_t milliseconds) {
    Interrupt();
    MoveClock(milliseconds);
}


}  // namespace headless

bool OpenDisplay(const char*) {
    Interrupt();
    return true;
}

void ScreenSize(int32_t* width, int32_t* height) {
    Interrupt();
    *width = 1920;
    *height = 1080;
}

void WorkAreaSize(int32_t* width, int32_t* height) { ScreenSize(width, height); }

bool CreateMainWindow(const WindowParams& params) {
    Interrupt();
    state.windowOpen = true;
    state.onPaint = params.onPaint;
    state.pump.Invalidate();  // the first paint, as a newly shown window gets
    return true;
}

const char* LastError() { return ""; }

bool ToggleFullscreen() {
    Interrupt();
    return false;  // there is no screen to fill
}

bool WindowActive() {
    Interrupt();
    return true;
}

Message TakeMessage() {
    Interrupt();
    // No messages of its own: only the pump's quit and paint.
    return state.pump.Next([] {
        if (state.onPaint == nullptr) return;
        state.painting = true;
        state.onPaint();
        state.painting = false;
    });
}

void Invalidate() {
    Interrupt();
    state.pump.Invalidate();
}

void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    Interrupt();
    if (state.painting && state.setup.frame) state.setup.frame(pixels, width, height);
}

// No memory of its own to lend, and no thread to take a frame early.
uint32_t* FrameMemory(int32_t, int32_t) { return nullptr; }
void FrameDrawn(const uint32_t*, int32_t, int32_t) {}

// The runner's scripts hold keys only.
void ReadPointer(Pointer* pointer) { *pointer = Pointer{}; }

void ReadKeyboard(uint8_t keys[256]) {
    Interrupt();
    std::memset(keys, 0, 256);
    if (state.setup.keyboard) state.setup.keyboard(keys);
}

// No window, so no title to show.
void SetTitle(const char*) { Interrupt(); }

// No pads without a window.
void UsePadMappings(const std::string&) {}

void PostQuit() {
    Interrupt();
    state.pump.PostQuit();
}

// Nothing held outside the process, nothing to take down.
int Shutdown(int status) {
    Interrupt();
    return status;
}

uint32_t Milliseconds() {
    if (++state.readsOfNow > kReadsPerMillisecond) {
        MoveClock(1);
        state.readsOfNow = 1;
    }
    return state.now;
}

void Sleep(uint32_t milliseconds) {
    Interrupt();
    MoveClock(milliseconds);
}

bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why) {
    Interrupt();
    if (!state.setup.audio) {
        *why = "no sound device";
        return false;
    }
    state.pull = pull;
    state.pullContext = context;
    state.framesPerMs = rate / 1000;
    state.audioPaused = true;
    return true;
}

void PauseAudio(bool paused) {
    Interrupt();
    state.audioPaused = paused;
}

void CloseAudio() {
    Interrupt();
    state.pull = nullptr;
}

// The virtual clock sleeps to any time exactly, the way a poll reaches it.
bool SleepUntil(uint32_t milliseconds) {
    if (!precise) return false;  // the fallback: no call, not even an interruption
    Interrupt();
    const int32_t ahead = static_cast<int32_t>(milliseconds - state.now);
    if (ahead > 0) MoveClock(static_cast<uint32_t>(ahead));
    return true;
}

}  // namespace platform
