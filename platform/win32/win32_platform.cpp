// platform.h on the real Windows calls: one window class, one window, the PeekMessage loop,
// the frame shown with SetDIBitsToDevice (StretchDIBits at whole scales) on the window's own DC,
// game controllers through XInput when the system has it.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>

#include "platform/common/fit_frame.h"
#include "platform/common/pointer_latch.h"
#include "platform/common/gamepad.h"
#include "platform/common/message_pump.h"
#include "platform/key_latch.h"
#include "platform/display.h"
#include "platform/input.h"

namespace platform {

namespace {

// Fixed size, minimisable, visible at once (0x90CA0000).
constexpr DWORD kWindowStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static_assert(kWindowStyle == 0x90CA0000, "the window's style");

// Fullscreen: no frame, the whole monitor.
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_VISIBLE;

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
std::function<void()> paintFrame;
HDC paintDc = nullptr;   // set only while a frame is being painted
HDC windowDc = nullptr;  // the window's own (CS_OWNDC), for the frames the game asks to show
bool drawnShown = false;  // a frame the game drew has been on the screen
char lastError[128] = "";
KeyLatch latch;
PointerLatch pointer;
int32_t frameWidth = 0;  // the frame as the game draws it, before scaling
int32_t frameHeight = 0;
MessagePump pump;
bool fullscreen = false;
RECT windowedRect = {};  // where the framed window was before fullscreen

// XInput, loaded at run time so that the game needs no DLL beyond the system's own.
struct PadState {  // XINPUT_STATE
    DWORD packetNumber;
    WORD buttons;
    BYTE leftTrigger;
    BYTE rightTrigger;
    SHORT thumbLX;
    SHORT thumbLY;
    SHORT thumbRX;
    SHORT thumbRY;
};
using PadGetState = DWORD(WINAPI*)(DWORD, PadState*);
PadGetState padGetState = nullptr;
bool padsLoaded = false;
bool padConnected[4] = {};
DWORD padLastLook = 0;  // an empty slot is slow to ask: once a second

// The game's buttons by XInput's bits.
constexpr struct {
    WORD bit;
    pads::Button button;
} kPadButtons[] = {
    {0x0001, pads::kUp}, {0x0002, pads::kDown}, {0x0010, pads::kStart}, {0x1000, pads::kA},
    {0x2000, pads::kB},  {0x4000, pads::kX},    {0x8000, pads::kY},
};

void SetLastErrorText(const char* what) {
    std::snprintf(lastError, sizeof lastError, "%s failed (error %lu)", what,
                  static_cast<unsigned long>(GetLastError()));
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        paintDc = BeginPaint(window, &ps);
        if (paintFrame != nullptr) paintFrame();
        EndPaint(window, &ps);
        paintDc = nullptr;
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 30: the key was already down (auto-repeat); bit 29: Alt is held. GetKeyState
        // tells the state as this message was sent.
        if ((lParam & (1 << 30)) == 0) {
            latch.Down(static_cast<int>(wParam & 0xFF), (lParam & (1 << 29)) != 0, GetKeyState(VK_CONTROL) < 0,
                       GetKeyState(VK_SHIFT) < 0);
        }
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        RECT client = {};
        GetClientRect(window, &client);
        const int x = static_cast<int16_t>(LOWORD(lParam));
        const int y = static_cast<int16_t>(HIWORD(lParam));
        pointer.Move(client.right - client.left, client.bottom - client.top, x, y, frameWidth, frameHeight);
        if (message == WM_LBUTTONDOWN) pointer.Press();
        break;
    }
    case WM_MOUSEWHEEL:
        pointer.Wheel(static_cast<int16_t>(HIWORD(wParam)) / WHEEL_DELTA);
        break;
    case WM_SYSCHAR:
        if (wParam == '\r') return 0;  // Alt+Enter is the game's: no beep for a missing menu
        break;
    case WM_DESTROY:
        pump.PostQuit();
        break;
    case WM_SYSCOMMAND:
        // The close button, Alt+F4 and the system menu all arrive as SC_CLOSE. Ours alone:
        // the default would destroy the window inside this call, and under Wine with no
        // window manager hiding a window waits 2 s for a WM_STATE that never comes. The
        // window goes with the process, after the loop has ended.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            pump.PostQuit();
            return 0;
        }
        break;
    case WM_CLOSE:  // the taskbar's close, or one sent by another program
        pump.PostQuit();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool OpenDisplay(const char*) { return true; }

void ScreenSize(int32_t* width, int32_t* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void WorkAreaSize(int32_t* width, int32_t* height) {
    RECT area;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        ScreenSize(width, height);
        return;
    }
    *width = area.right - area.left;
    *height = area.bottom - area.top;
}

bool CreateMainWindow(const WindowParams& params) {
    frameWidth = params.width;
    frameHeight = params.height;
    appInstance = GetModuleHandleA(nullptr);
    paintFrame = params.onPaint;

    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = appInstance;
    wc.hIcon = LoadIconA(appInstance, MAKEINTRESOURCEA(params.iconId));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // every paint covers the whole client area
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = params.className;
    if (RegisterClassA(&wc) == 0) {
        SetLastErrorText("RegisterClassA");
        return false;
    }

    // The rectangle asked for is the client area; the window is that grown by its frame.
    const int32_t scale = std::max<int32_t>(1, params.scale);
    RECT rc = {params.left, params.top, params.left + params.width * scale,
               params.top + params.height * scale};
    AdjustWindowRect(&rc, kWindowStyle, FALSE);
    mainWindow = CreateWindowExA(0, params.className, params.title, kWindowStyle, rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                                 appInstance, nullptr);
    if (mainWindow == nullptr) {
        SetLastErrorText("CreateWindowExA");
        return false;
    }
    windowDc = GetDC(mainWindow);
    if (windowDc == nullptr) {
        SetLastErrorText("GetDC");
        return false;
    }
    if (params.fullscreen) ToggleFullscreen();
    return true;
}

bool ToggleFullscreen() {
    if (mainWindow == nullptr) return false;
    if (!fullscreen) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoA(MonitorFromWindow(mainWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
            return false;
        }
        GetWindowRect(mainWindow, &windowedRect);
        const RECT& r = monitor.rcMonitor;
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(kFullscreenStyle));
        SetWindowPos(mainWindow, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        const RECT& r = windowedRect;
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(kWindowStyle));
        SetWindowPos(mainWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOZORDER);
    }
    fullscreen = !fullscreen;
    InvalidateRect(mainWindow, nullptr, FALSE);
    return fullscreen;
}

bool WindowActive() { return mainWindow != nullptr && GetForegroundWindow() == mainWindow; }

const char* LastError() { return lastError; }

// First the system's messages, all but its paints; then the pump's turn: the quit, the paint.
Message TakeMessage() {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
        if (msg.message == WM_QUIT) {
            pump.PostQuit();
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return Message::Handled;
    }
    // A part of the window the system found uncovered wants its paint as well: through
    // WM_PAINT, which tells the system it is done. The game's own frames go straight to the
    // window's DC, with no region to make and validate (under Wine each of those is a round
    // trip to its server, and they cost as much as the frame's copy).
    const bool uncovered = mainWindow != nullptr && GetUpdateRect(mainWindow, nullptr, FALSE);
    if (uncovered) pump.Invalidate();
    return pump.Next([uncovered] {
        if (mainWindow == nullptr) return;
        if (uncovered) {
            UpdateWindow(mainWindow);
            return;
        }
        paintDc = windowDc;
        if (paintFrame != nullptr) paintFrame();
        paintDc = nullptr;
    });
}

void Invalidate() {
    pump.Invalidate();
}

void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height, bool) {
    if (paintDc == nullptr) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top-down, as the back buffer holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB in memory is a 32-bit BI_RGB pixel
    info.bmiHeader.biCompression = BI_RGB;
    // Centred at the largest whole scale that fits the client area, black around it.
    RECT client = {};
    GetClientRect(mainWindow, &client);
    const int32_t areaWidth = client.right - client.left;
    const int32_t areaHeight = client.bottom - client.top;
    const FrameFit fit = FitFrame(areaWidth, areaHeight, width, height);
    const int32_t scale = fit.scale;
    const int32_t left = fit.left;
    const int32_t top = fit.top;
    if (left > 0 || top > 0) {
        const int saved = SaveDC(paintDc);
        ExcludeClipRect(paintDc, left, top, left + width * scale, top + height * scale);
        FillRect(paintDc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RestoreDC(paintDc, saved);
    }
    if (scale == 1) {
        SetDIBitsToDevice(paintDc, left, top, width, height, 0, 0, 0, height, pixels, &info,
                          DIB_RGB_COLORS);
        return;
    }
    SetStretchBltMode(paintDc, COLORONCOLOR);  // whole pixels repeated, never blended
    StretchDIBits(paintDc, left, top, width * scale, height * scale, 0, 0, width, height, pixels,
                  &info, DIB_RGB_COLORS, SRCCOPY);
}

// No memory of its own to lend, and no thread to take a frame early.
uint32_t* FrameMemory(int32_t, int32_t) { return nullptr; }

// The first frame goes to the window as soon as it is drawn, not a frame's wait later: the
// window's own first paint came before it and showed nothing.
void FrameDrawn(const uint32_t*, int32_t, int32_t) {
    if (drawnShown || mainWindow == nullptr || windowDc == nullptr || paintFrame == nullptr) return;
    drawnShown = true;
    paintDc = windowDc;
    paintFrame();
    paintDc = nullptr;
}

namespace {

void ReadPads(uint8_t keys[256]) {
    if (!padsLoaded) {
        padsLoaded = true;
        HMODULE xinput = LoadLibraryA("xinput1_4.dll");
        if (xinput == nullptr) xinput = LoadLibraryA("xinput9_1_0.dll");
        if (xinput != nullptr) {
            padGetState = reinterpret_cast<PadGetState>(
                reinterpret_cast<void*>(GetProcAddress(xinput, "XInputGetState")));
        }
        padLastLook = timeGetTime() - 1001;
    }
    if (padGetState == nullptr) return;
    const DWORD now = timeGetTime();
    const bool lookAtEmpty = now - padLastLook > 1000;
    if (lookAtEmpty) padLastLook = now;
    for (DWORD slot = 0; slot < 4; ++slot) {
        if (!padConnected[slot] && !lookAtEmpty) continue;
        PadState state = {};
        padConnected[slot] = padGetState(slot, &state) == ERROR_SUCCESS;
        if (!padConnected[slot]) continue;
        pads::Pad pad;
        for (const auto& b : kPadButtons) pad.held[b.button] = (state.buttons & b.bit) != 0;
        pad.stickY = -static_cast<int32_t>(state.thumbLY);  // XInput counts up as positive
        pads::AddKeys(pad, keys);
    }
}

}  // namespace

void ReadKeyboard(uint8_t keys[256]) {
    GetKeyboardState(keys);
    latch.Apply(keys);
    ReadPads(keys);
}

void ReadPointer(Pointer* out) { *out = pointer.Take(); }

void SetTitle(const char* title) { SetWindowTextA(mainWindow, title); }

// Nothing to let go: the window goes with the process. Nor is anything saved on the way out,
// so the end of a session (WM_ENDSESSION, then the process ended) can cut no save short: a
// save runs inside a frame, and the session's messages only come between frames.
int Shutdown(int status) { return status; }

// XInput pads need no mappings.
void UsePadMappings(const std::string&) {}

void PostQuit() { pump.PostQuit(); }

}  // namespace platform
