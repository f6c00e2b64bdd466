/*
 * Backs the platform calls with one in-memory state that a test scripts beforehand and inspects
 * afterwards. Sleeps, clock reads and Advance all change the time through MoveTo, so a single
 * scripted hold-up can catch whichever comes first. Messages come from the scripted queue, then
 * from the pump, and many calls append to one log, which keeps their relative order. The state
 * outlives a test, so Reset has to run between tests.
 */
#include "tests/fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"  // the whole door, faked

namespace fake {

namespace {
Platform current;
}

Platform& state() { return current; }
// Assigns over the same object, so references obtained from state() stay valid.
void Reset() { current = Platform{}; }
void Advance(uint32_t ms) { MoveTo(current.micros + uint64_t{ms} * 1000); }
void MoveTo(uint64_t micros) {
    // With heldFromMicros 5000 and heldForMicros 20000, a move to 6000 lands on 25000, while one
    // to 30000 stays there. Setting the start to UINT64_MAX then spends the hold.
    if (micros >= current.heldFromMicros) {
        micros = std::max(micros, current.heldFromMicros + current.heldForMicros);
        current.heldFromMicros = UINT64_MAX;
    }
    current.micros = micros;
}
// Unsigned addition wraps, so a clockBase near the 32-bit maximum lets a test cross the
// wraparound.
uint32_t Now() { return current.clockBase + static_cast<uint32_t>(current.micros / 1000); }

}  // namespace fake

namespace platform {

using fake::current;

bool OpenDisplay(const char* className) {
    if (current.windowFails) return false;
    current.displayClass = className;
    return true;
}

void ScreenSize(int32_t* width, int32_t* height) {
    *width = current.screenWidth;
    *height = current.screenHeight;
}

void WorkAreaSize(int32_t* width, int32_t* height) {
    *width = current.workWidth > 0 ? current.workWidth : current.screenWidth;
    *height = current.workHeight > 0 ? current.workHeight : current.screenHeight;
}

bool CreateMainWindow(const WindowParams& params) {
    if (current.windowFails) return false;
    current.window = params;
    current.windowOpen = true;
    current.fullscreen = params.fullscreen;
    return true;
}

bool ToggleFullscreen() {
    current.fullscreen = !current.fullscreen;
    current.log.push_back(current.fullscreen ? "fullscreen" : "windowed");
    return current.fullscreen;
}

bool WindowActive() { return current.active; }

const char* LastError() { return "no display (fake)"; }

// The scripted messages are the system's own; the pump's quit and paint come after them.
Message TakeMessage() {
    if (!current.queue.empty()) {
        const Message m = current.queue.front();
        current.queue.pop_front();
        if (m == Message::Quit) {
            // A scripted quit is not returned here: it goes to the pump, which is asked in this
            // same call.
            current.pump.PostQuit();
        } else {
            current.log.push_back("message");
            return Message::Handled;
        }
    }
    return current.pump.Next([] {
        current.log.push_back("paint");
        if (current.window.onPaint != nullptr) current.window.onPaint();
    });
}

void Invalidate() {
    current.pump.Invalidate();
    current.log.push_back("invalidate");
}

void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    // A frame drawn in the lent memory is already in place, and a vector must not be assigned from
    // its own elements.
    if (current.lendsMemory && pixels != current.windowMemory.data()) {
        current.windowMemory.assign(pixels, pixels + static_cast<size_t>(width) * height);
    }
    current.frames.push_back(width > 0 && height > 0 ? pixels[0] : 0);
    current.lastFrame.assign(pixels, pixels + static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0));
}

// Memory of its own to lend only when the test asks; no thread to take a frame early.
uint32_t* FrameMemory(int32_t width, int32_t height) {
    if (!current.lendsMemory) return nullptr;
    // At an unchanged size resize keeps the old pixels, so the next frame is drawn over the
    // previous one.
    current.windowMemory.resize(static_cast<size_t>(width) * height);
    return current.windowMemory.data();
}
void FrameDrawn(const uint32_t*, int32_t, int32_t) {}

void ReadPointer(Pointer* pointer) {
    *pointer = current.pointer;
    current.pointer.clicks = 0;
    current.pointer.wheel = 0;
}

void ReadKeyboard(uint8_t keys[256]) {
    std::memset(keys, 0, 256);
    if (current.keyboard) current.keyboard(keys);
    // Applied after the callback, which may write any of the 256 bytes.
    current.pressed.Apply(keys);
    current.log.push_back("keyboard");
}

void SetTitle(const char* title) {
    current.titles.push_back(title);
    current.log.push_back(std::string("title:") + title);
}

int Shutdown(int status) {
    current.log.push_back("shutdown:" + std::to_string(status));
    return current.overridesStatus ? current.shutdownStatus : status;
}

uint32_t Milliseconds() {
    // Taken before the cost is added: at 999 microseconds this read gives clockBase, the next
    // clockBase + 1.
    const uint32_t now = fake::Now();
    fake::MoveTo(current.micros + current.readCostMicros);
    return now;
}

// No pads on the fake platform.
void UsePadMappings(const std::string&) {}

void PostQuit() { current.pump.PostQuit(); }

void Sleep(uint32_t milliseconds) {
    fake::MoveTo(current.micros + (uint64_t{milliseconds} + current.oversleepMs) * 1000);
    current.log.push_back("sleep:" + std::to_string(milliseconds));
}

bool SleepUntil(uint32_t milliseconds) {
    if (!current.preciseSleep) return false;
    // The signed difference survives a clock wrap: from 0xFFFFFFFE to 3 is 5 ahead.
    const int32_t ahead = static_cast<int32_t>(milliseconds - fake::Now());
    // To the start of that millisecond, as a timer on the clock's own boundaries wakes.
    const uint64_t boundary = ahead > 0 ? (current.micros / 1000 + static_cast<uint64_t>(ahead)) * 1000 : current.micros;
    // From 5400 microseconds, 3 ahead ends at 8000, not 8400; a past deadline adds only the
    // oversleep.
    fake::MoveTo(boundary + uint64_t{current.oversleepMs} * 1000);
    current.log.push_back("sleepuntil:" + std::to_string(ahead));
    return true;
}

}  // namespace platform

namespace platform {

// No sound device in the suites: the shell's silent path.
bool OpenAudio(int32_t, AudioPull, void*, std::string* why) {
    *why = "no sound device";
    return false;
}
void PauseAudio(bool) {}
void CloseAudio() {}

}  // namespace platform
