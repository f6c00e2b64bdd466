// The browser backend: the page's canvas is the window, its title the window's title, its
// key events the keyboard, performance.now() the clock. The program runs the shipped loop
// unchanged: built with Asyncify, each Sleep hands the page back to the browser, which
// paints, delivers key events and runs its timers until the sleep is over.
#include "platform/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

extern "C" {
// platform/web/web_page.js
int kd_web_open(int32_t width, int32_t height, const char* title, const uint32_t* iconPixels,
                 int32_t iconSize);
int kd_web_canvas_blank();
void kd_web_show(const uint32_t* rgba, int32_t width, int32_t height);
void kd_web_read_keys(uint8_t* keys);
void kd_web_set_title(const char* title);
int kd_web_audio_open(int32_t rate, int32_t frames);
void kd_web_audio_pause(int paused);
void kd_web_audio_close();
}

namespace platform {

namespace {

struct Page {
    int32_t width = 0;
    int32_t height = 0;
    void (*onPaint)() = nullptr;
    bool paintPending = false;
    bool quitPosted = false;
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

}  // namespace

// The canvas is the page's, and the page is there before the game.
bool OpenDisplay(const char*) { return true; }

// The page is the whole screen the game can have.
void ScreenSize(int32_t* width, int32_t* height) {
    *width = page.width;
    *height = page.height;
}

bool CreateMainWindow(const WindowParams& params) {
    page.width = params.width;
    page.height = params.height;
    page.onPaint = params.onPaint;
    return kd_web_open(params.width, params.height, params.title, params.iconPixels,
                       params.iconSize) != 0;
}

const char* LastError() { return "the page has no canvas with a 2D context"; }

// The browser's own fullscreen is the player's (F11); the canvas stays the frame's size.
bool ToggleFullscreen() { return false; }

bool WindowActive() { return true; }

// The page has no queue of its own: the browser delivers its events during sleeps. What
// is left is the paint, and the quit the program posts itself (closing the page simply
// ends it).
Message TakeMessage() {
    if (page.quitPosted) return Message::Quit;
    if (!page.paintPending) return Message::Empty;
    page.paintPending = false;
    if (page.onPaint != nullptr) page.onPaint();
    return Message::Handled;
}

void Invalidate() { page.paintPending = true; }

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

void ReadKeyboard(uint8_t keys[256]) { kd_web_read_keys(keys); }

void SetTitle(const char* title) { kd_web_set_title(title); }

void PostQuit() { page.quitPosted = true; }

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

}  // namespace platform
