// Where a new backend starts: every call of the platform's door, each answering that it is not
// available here. It builds with every build (and a game is linked on it), so it cannot fall
// behind the headers. Copy this folder to platform/NAME/, then fill in one call at a time;
// HACKING.md's "Add a backend" says what each must do and which may stay as they are.
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace platform {

namespace {

const char* const kNotHere = "not available on this platform yet (platform/template/)";

bool NotHere(std::string* why) {
    if (why != nullptr) *why = kNotHere;
    return false;
}

}  // namespace

// display.h
bool OpenDisplay(const char*) { return false; }  // LastError says it is not available
void ScreenSize(int32_t* width, int32_t* height) { *width = *height = 0; }  // no screen here
void WorkAreaSize(int32_t* width, int32_t* height) { *width = *height = 0; }  // no screen here
bool CreateMainWindow(const WindowParams&) { return false; }  // LastError says it is not available
const char* LastError() { return kNotHere; }
bool ToggleFullscreen() { return false; }  // no screen to fill here
bool WindowActive() { return false; }  // no window here
Message TakeMessage() { return Message::Quit; }  // no messages here: the loop ends at once
void Invalidate() {}  // no window to paint here
void ShowFrame(const uint32_t*, int32_t, int32_t) {}  // no window to show a frame in here
uint32_t* FrameMemory(int32_t, int32_t) { return nullptr; }  // no window memory lent here
void FrameDrawn(const uint32_t*, int32_t, int32_t) {}  // no presenting thread here
void SetTitle(const char*) {}  // no title bar here
void PostQuit() {}  // TakeMessage answers Quit already
int Shutdown(int status) { return status; }  // nothing was opened here

// input.h
void ReadKeyboard(uint8_t keys[256]) {  // no keyboard here: every key up
    for (int i = 0; i < 256; ++i) keys[i] = 0;
}
void UsePadMappings(const std::string&) {}  // no gamepads here
void ReadPointer(Pointer* pointer) { *pointer = Pointer{}; }  // no mouse here

// sound.h
bool OpenAudio(int32_t, AudioPull, void*, std::string* why) { return NotHere(why); }  // silence
void PauseAudio(bool) {}  // no sound out here
void CloseAudio() {}  // no sound out here

// clock.h
uint32_t Milliseconds() { return 0; }  // no clock here: time stands still
void Sleep(uint32_t) {}  // no sleep here
bool SleepUntil(uint32_t) { return false; }  // no precise wake-up here: the caller polls
std::string LocalTimeText() { return "00000000-000000"; }  // no calendar here
int64_t UtcSeconds() { return 0; }

// files.h
Bytes BitmapResource(const char*) { return {}; }  // no resources here (link kd_resources for them)
Bytes IconResource(int) { return {}; }  // no resources here
FileRead ReadSmallFile(const std::string&, size_t, std::string*, std::string* why) {
    NotHere(why);
    return FileRead::Unreadable;
}
bool ReplaceSmallFile(const std::string&, const std::string&, std::string* why) { return NotHere(why); }
bool SmallFileLock::Take(const std::string&, uint32_t, std::string* why) { return NotHere(why); }
void SmallFileLock::Release() { handle_ = 0; }  // no lock is taken here
std::string UserDataDirectory(const char*) { return ""; }  // no user data folder here
bool MakeDirectories(const std::string&, std::string* why) { return NotHere(why); }
std::string JoinPath(const std::string& directory, const std::string& name) { return directory + "/" + name; }
std::string AbsolutePath(const std::string& path) { return path; }  // no current folder here
std::vector<std::string> FileNames(const std::string&) { return {}; }  // no folders here
bool RemoveFile(const std::string&, std::string* why) { return NotHere(why); }
void UseStartingConsole() {}  // no console to reach here

}  // namespace platform
