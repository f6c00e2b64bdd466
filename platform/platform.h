#pragma once

// The only door to the operating system, by what it serves. One backend implements these
// functions (platform/sdl, platform/win32, platform/web, platform/headless; platform/template
// is where a new one starts); tests link a fake one. Nothing here names an OS type. Code that
// needs one part includes that header alone; this one is the whole door, for the shell.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/network.h"
#include "platform/sound.h"
