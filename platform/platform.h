#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

// The only door to the operating system. One backend implements these functions
// (platform/sdl, platform/win32, platform/web, platform/headless); tests link a fake one.
// Nothing here names an OS type.
namespace platform {

// How the frame reaches the screen: the window's own pixels, drawn by the processor
// (Software), or a texture the graphics card scales (Gpu). Auto: the card where the system
// shows one, found without starting its driver; the processor elsewhere.
enum class Renderer { Auto, Software, Gpu };

struct WindowParams {
    const char* className = "";  // X11 WM_CLASS, Win32 window class
    const char* title = "";
    // Client area: top-left corner on the screen and size, in pixels.
    // The frame is width x height; the client area shows it scale times over, nearest
    // neighbour, so it is width * scale x height * scale.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t scale = 1;
    bool fullscreen = false;  // start on the whole screen (see ToggleFullscreen)
    Renderer renderer = Renderer::Auto;  // backends with one way to show a frame ignore it
    int iconId = 0;  // Windows takes it from the resources
    // The same icon as 32-bit 0xAARRGGBB pixels, row by row, for backends that cannot
    // read Windows resources; null when none.
    const uint32_t* iconPixels = nullptr;
    int32_t iconSize = 0;
    // Called while a paint is in progress; it hands the frame to ShowFrame.
    void (*onPaint)() = nullptr;
};

// Connects to the display, once for the whole run. The class is the one the main window
// will have (X11 takes it as the connection opens). On failure returns false and
// LastError() names the cause.
bool OpenDisplay(const char* className);

// Size of the primary screen in pixels (after OpenDisplay).
void ScreenSize(int32_t* width, int32_t* height);
// The part of the primary screen that windows may take: the screen less its panels and task
// bar (after OpenDisplay).
void WorkAreaSize(int32_t* width, int32_t* height);

// Opens the main window, visible, fixed size, minimisable, mapped once. On failure returns
// false and LastError() names the cause.
bool CreateMainWindow(const WindowParams& params);
const char* LastError();

// Between the window and the whole of its current screen, where the frame sits centred at
// the largest whole scale that fits, black around it. Returns true when now fullscreen.
bool ToggleFullscreen();

// True while the main window has the keyboard focus.
bool WindowActive();

enum class Message {
    Empty,    // nothing pending
    Quit,     // the quit message: the window was closed, or the program was told to stop
    Handled,  // one message was taken and dispatched (a paint included)
};

// Takes and dispatches one pending message, in the order of every backend (as on Windows,
// platform/common/message_pump.h): the system's own messages, then the quit PostQuit asked
// for, then the paint Invalidate asked for.
Message TakeMessage();

// Asks for a paint of the whole client area (no erase).
void Invalidate();

// Only valid inside onPaint: shows a frame of 0x00RRGGBB pixels, row by row.
void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height);

// Memory of the window's own for a width x height frame, row by row, which ShowFrame then
// shows without copying it: the next frame may be drawn straight into it. It holds what was
// drawn into the memory this returned before (the first time: anything), and stays good
// until the next call. Null where the backend lends none; one that has lent memory once
// lends some from then on.
uint32_t* FrameMemory(int32_t width, int32_t height);

// The frame just drawn, which the paint after the frame's wait is likely to show: a backend
// that shows frames on a thread of its own may take it now, while the game waits, instead
// of in ShowFrame. The caller leaves the pixels as they are until the next ShowFrame.
void FrameDrawn(const uint32_t* pixels, int32_t width, int32_t height);

// Fills 256 bytes indexed by virtual-key code; the top bit is set while a key is down, and
// for one read after a key went down and up again since the last read. Gamepads land here
// too: the d-pad and the left stick as vk::GamepadUp and GamepadDown, A, B, X and Y as
// Space, Start as vk::GamepadStart.
void ReadKeyboard(uint8_t keys[256]);

void SetTitle(const char* title);

// The gamepad mappings (SDL's gamecontrollerdb.txt format) to use besides the system's, read
// before the pads are opened; a missing file is no error. Backends without such mappings
// ignore it.
void UsePadMappings(const std::string& path);

// Asks the loop to end: a later TakeMessage returns Quit.
void PostQuit();

// The last call of the program: lets go of the window and the display, and returns the
// status to end with. That is `status`, unless the window was taken away from the game
// (destroyed by someone else; a line on stderr said so): then it is nonzero. A program told to
// stop by a signal ends here, the way that signal ends a program.
int Shutdown(int status);

// Sound out: interleaved 16-bit stereo frames, asked of `pull` on the backend's own audio
// thread (headless: as the virtual clock moves), `count` frames at a time. pull must not
// block and must not wait for the game's thread.
using AudioPull = void (*)(int16_t* frames, int32_t count, void* context);
// Opens the default output at `rate` frames a second, paused. False with *why when there is
// no sound device (no sound server, no card): the game then plays on in silence. A device
// that goes away later is said once on stderr, and the pulls stop.
bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why);
// A paused output asks nothing of pull and plays silence.
void PauseAudio(bool paused);
// After it returns, pull is not called again.
void CloseAudio();

// Milliseconds from an arbitrary start; wraps at 2^32.
uint32_t Milliseconds();
void Sleep(uint32_t milliseconds);
// Sleeps until Milliseconds() reads `milliseconds` or later (a time already past returns at
// once; at most 2^31 ms ahead) and returns true: one wake-up, where the system can sleep to
// a point in time that precisely. Where it cannot, returns false at once, and the caller
// waits with Sleep and the clock instead.
bool SleepUntil(uint32_t milliseconds);

// The executable's own resources: a bitmap by name as the packed DIB a Windows bitmap
// resource holds (no file header), the icon by id as the bytes of a .ico file. Empty when
// absent. The bytes live as long as the program.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
Bytes BitmapResource(const char* name);
Bytes IconResource(int id);

// Small files such as the record: read whole, replaced whole.
enum class FileRead {
    Ok,          // *bytes holds the file's first maxBytes bytes
    Missing,     // no such file; *why is "not a file" where a folder, a pipe or a device has the name
    Unreadable,  // it is there but cannot be read; *why says why
};
// Never blocks: a FIFO or a device is not opened for reading.
FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes,
                       std::string* why);
// Writes bytes as the file's whole content so that the file holds either the old content
// or the new one, whatever fails. False with *why when nothing could be written.
bool ReplaceSmallFile(const std::string& path, const std::string& bytes, std::string* why);

// An advisory lock for a read-then-replace of the small file at path that must not interleave
// with another process's (two games sharing one record): every process that takes it for the
// same path waits for the others. Waits up to waitMs for a peer that holds it; false with *why
// when it cannot be had in that time or the file system keeps no locks. One lock at a time,
// held until UnlockSmallFile (or the process's end).
bool LockSmallFile(const std::string& path, uint32_t waitMs, std::string* why);
void UnlockSmallFile();

// Where this user's data of the program `name` belongs: $XDG_DATA_HOME/name (by default
// ~/.local/share/name) on POSIX systems, %APPDATA%\name on Windows. Not made here; empty
// when the system names no such place.
std::string UserDataDirectory(const char* name);
// Makes the directory and the missing ones above it. False with *why when it cannot.
bool MakeDirectories(const std::string& path, std::string* why);
// name inside directory, with the system's separator.
std::string JoinPath(const std::string& directory, const std::string& name);
// path from the root, taken from the current directory when relative; path itself when
// that cannot be told.
std::string AbsolutePath(const std::string& path);

// The names of the files in a directory, in no order ("." and ".." left out); none when it
// cannot be read.
std::vector<std::string> FileNames(const std::string& directory);
// Removes a file. False with *why when it cannot.
bool RemoveFile(const std::string& path, std::string* why);
// The local date and time as "YYYYMMDD-HHMMSS", for names of files kept by date.
std::string LocalTimeText();

// For a program that answers without a window (--help, --version, --verify): its standard
// output and error reach the console it was started from, where a windowed program has none
// of its own (Windows). Output already sent to a file or a pipe stays there.
void UseStartingConsole();

}  // namespace platform
