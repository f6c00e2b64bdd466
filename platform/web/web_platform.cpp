// The browser backend: the page's canvas is the window, its title the window's title, its
// key events the keyboard, performance.now() the clock. The program runs the shipped loop
// unchanged: built with Asyncify, each Sleep hands the page back to the browser, which
// paints, delivers key events and runs its timers until the sleep is over.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/common/fit_frame.h"
#include "platform/common/key_table.h"
#include "platform/common/message_pump.h"

extern "C" {
// platform/web/web_page.js
int kd_web_open(int32_t width, int32_t height, const char* title, const uint32_t* iconPixels,
                 int32_t iconSize);
int kd_web_canvas_blank();
void kd_web_show(const uint32_t* rgba, int32_t width, int32_t height);
void kd_web_read_keys(uint8_t* keys);
void kd_web_read_pointer(int32_t* fields);  // over, x, y, clicks, wheel
void kd_web_set_title(const char* title);
int kd_web_audio_open(int32_t rate, int32_t frames);
void kd_web_audio_pause(int paused);
void kd_web_audio_close();
void kd_web_add_key(const char* code, int numLockOn, int numLockOff, int taken);
}

// For the page's own layout (web/index.html): the scale at which the frame fits an area of
// the page, by the same rule as a window's or a screen's.
extern "C" EMSCRIPTEN_KEEPALIVE int kd_fit_scale(int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
    return platform::FitFrame(areaWidth, areaHeight, frameWidth, frameHeight).scale;
}

namespace platform {

namespace {

struct Page {
    int32_t width = 0;
    int32_t height = 0;
    std::function<void()> onPaint;
    MessagePump pump;
    std::vector<uint32_t> shown;  // the frame on the canvas, as the game drew it
    std::vector<uint32_t> rgba;   // the same in the canvas's byte order
};

Page page;

// The sound out: the page's audio callback pulls the game's mixer through kd_web_audio_pull.
constexpr int32_t kAudioFrames = 2048;  // the page's script node asks this many at a time
struct Audio {
    AudioPull pull = nullptr;
    void* context = nullptr;
    int16_t frames[2 * kAudioFrames] = {};
};
Audio audio;
// The keys whose browser default (scrolling, the browser's help) would fight the game.
bool TakenFromBrowser(int virtualKey) {
    return virtualKey == vk::Space || virtualKey == vk::Left || virtualKey == vk::Up || virtualKey == vk::Right ||
           virtualKey == vk::Down || virtualKey == vk::F1 || virtualKey == vk::F2;
}

}  // namespace

// The canvas is the page's, and the page is there before the game.
bool OpenDisplay(const char*) { return true; }

// The page is the whole screen the game can have.
void ScreenSize(int32_t* width, int32_t* height) {
    *width = page.width;
    *height = page.height;
}

void WorkAreaSize(int32_t* width, int32_t* height) { ScreenSize(width, height); }

bool CreateMainWindow(const WindowParams& params) {
    page.width = params.width;
    page.height = params.height;
    page.onPaint = params.onPaint;
    for (size_t i = 0; i < keys::kKeyRowCount; ++i) {
        const keys::KeyRow& key = keys::kKeyRows[i];
        if (*key.browserCode == 0) continue;
        kd_web_add_key(key.browserCode, key.virtualKey, key.numLockOff, TakenFromBrowser(key.virtualKey) ? 1 : 0);
    }
    return kd_web_open(params.width, params.height, params.title, params.iconPixels,
                       params.iconSize) != 0;
}

const char* LastError() { return "the page has no canvas with a 2D context"; }

// The browser's own fullscreen is the player's (F11); the canvas stays the frame's size.
bool ToggleFullscreen() { return false; }

bool WindowActive() { return true; }

// The page has no queue of its own: the browser delivers its events during sleeps. What
// is left is the pump's quit, which the program posts itself (closing the page simply ends
// it), and its paint.
Message TakeMessage() {
    return page.pump.Next([] {
        if (page.onPaint != nullptr) page.onPaint();
    });
}

void Invalidate() { page.pump.Invalidate(); }

void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A frame like the one on the canvas (most of the title's) costs the browser nothing.
    if (kd_web_canvas_blank() == 0 && page.shown.size() == count &&
        std::equal(pixels, pixels + count, page.shown.begin())) {
        return;
    }
    page.shown.assign(pixels, pixels + count);
    // 0x00RRGGBB words to the canvas's R, G, B, A bytes, opaque.
    page.rgba.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        page.rgba[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
    kd_web_show(page.rgba.data(), width, height);
}

// No memory of its own to lend, and no thread to take a frame early.
uint32_t* FrameMemory(int32_t, int32_t) { return nullptr; }
void FrameDrawn(const uint32_t*, int32_t, int32_t) {}

void ReadKeyboard(uint8_t keys[256]) { kd_web_read_keys(keys); }

void ReadPointer(Pointer* pointer) {
    int32_t fields[5] = {};
    kd_web_read_pointer(fields);
    pointer->over = fields[0] != 0;
    pointer->x = fields[1];
    pointer->y = fields[2];
    pointer->clicks = fields[3];
    pointer->wheel = fields[4];
}

void SetTitle(const char* title) { kd_web_set_title(title); }

// The page reads no pads.
void UsePadMappings(const std::string&) {}

void PostQuit() { page.pump.PostQuit(); }

// Nothing to let go. A closed tab ends the page between two of the browser's tasks, never in
// the middle of a frame, and a record is one setItem: it is stored whole or not at all.
int Shutdown(int status) { return status; }

uint32_t Milliseconds() {
    // performance.now(): milliseconds since the page opened, as a double.
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

void Sleep(uint32_t milliseconds) { emscripten_sleep(milliseconds); }

// The browser keeps a page's sound suspended until the player presses a key on it; the page
// resumes the context then.
bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why) {
    audio.pull = pull;
    audio.context = context;
    if (kd_web_audio_open(rate, kAudioFrames) == 0) {
        *why = "no sound (the page has no audio context)";
        audio.pull = nullptr;
        return false;
    }
    return true;
}

void PauseAudio(bool paused) { kd_web_audio_pause(paused ? 1 : 0); }

void CloseAudio() {
    kd_web_audio_close();
    audio.pull = nullptr;
}

}  // namespace platform

// Called by the page's audio callback, between the program's sleeps (the page has one
// thread): the frames it asks for, interleaved, in the buffer whose address it returns.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* kd_web_audio_pull(int32_t count) {
    using platform::audio;
    if (count > platform::kAudioFrames) count = platform::kAudioFrames;
    if (audio.pull != nullptr) {
        audio.pull(audio.frames, count, audio.context);
    } else {
        std::fill(audio.frames, audio.frames + 2 * count, int16_t{0});
    }
    return audio.frames;
}

namespace platform {

// One timeout for the whole wait: the page's timers are precise to the millisecond, and a
// poll here would be a busy loop, the page never handed back between its reads.
bool SleepUntil(uint32_t milliseconds) {
    const int32_t ahead = static_cast<int32_t>(milliseconds - Milliseconds());
    if (ahead > 0) emscripten_sleep(static_cast<uint32_t>(ahead));
    return true;
}

}  // namespace platform
