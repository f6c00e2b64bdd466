#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/message_pump.h"
#include "platform/key_latch.h"
#include "platform/display.h"
#include "platform/input.h"

// The platform as the tests see it: a clock that moves only when slept on, told to, or read
// (each read costs a microsecond, so a poll of the clock reaches its deadline), a scripted
// message queue and keyboard, and a log of the calls the game made. Files are real (the
// POSIX calls) and so are the resources (the table built from res/kippeldash.rc).
//
// It stays apart from the headless backend that kippeldash-sim runs on: the tests want to
// script messages, fail the window and see every call, the runner wants none of that.
namespace fake {

struct Platform {
    // Clock: microseconds since the start of the test, shown as base + micros / 1000.
    uint32_t clockBase = 0;
    uint64_t micros = 0;
    uint64_t readCostMicros = 1;
    uint32_t oversleepMs = 0;  // added to every Sleep and SleepUntil
    // SleepUntil sleeps to its time (plus oversleepMs) instead of leaving the wait to Sleep
    // and the clock.
    bool preciseSleep = false;
    // The thread held up once: whatever sleep or read passes heldFromMicros ends no earlier
    // than heldFromMicros + heldForMicros.
    uint64_t heldFromMicros = UINT64_MAX;
    uint64_t heldForMicros = 0;

    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    int32_t workWidth = 0;  // the work area; 0: the whole screen
    int32_t workHeight = 0;
    bool windowFails = false;
    bool windowOpen = false;
    platform::WindowParams window;
    std::string displayClass;  // as given to OpenDisplay
    bool fullscreen = false;
    bool active = true;  // the window has the keyboard focus

    // The system's messages still pending; Handled ones are dispatched (and logged), Quit
    // posts the quit. The pump's quit and paint follow them, as on every backend.
    std::deque<platform::Message> queue;
    platform::MessagePump pump;

    // Called at each ReadKeyboard with the 256 bytes to fill: the keys held at the read.
    std::function<void(uint8_t*)> keyboard;
    // Keys that went down since the last read, as key messages would say (see KeyDown).
    platform::KeyLatch pressed;

    // What Shutdown returns in place of the status it is given, as when the window was taken away.
    bool overridesStatus = false;
    int shutdownStatus = 0;

    // "message", "paint", "keyboard", "invalidate", "title:...", "sleep:5", "sleepuntil:33"
    // (the milliseconds ahead), "shutdown:0"
    std::vector<std::string> log;
    std::vector<std::string> titles;
    std::vector<uint32_t> frames;  // first pixel of each frame shown
    std::vector<uint32_t> lastFrame;  // the whole of the last frame shown
    // A window that lends its own memory, as SDL's surface at one time over: a frame shown
    // from other pixels is copied into it, and the next frame is drawn over what it holds.
    platform::Pointer pointer;  // what the next ReadPointer gives (its clicks and wheel once)
    bool lendsMemory = false;
    std::vector<uint32_t> windowMemory;
};

Platform& state();
void Reset();  // a fresh platform for each test
void Advance(uint32_t ms);
void MoveTo(uint64_t micros);  // the clock to that time, or later if the thread is held up there
uint32_t Now();  // the clock as the game reads it, without the cost of a read

}  // namespace fake
