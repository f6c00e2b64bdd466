// platform.h on the real Windows calls: one window class, one window, the PeekMessage loop,
// the frame shown with SetDIBitsToDevice inside WM_PAINT.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

namespace {

// Fixed size, minimisable, visible at once (0x90CA0000).
constexpr DWORD kWindowStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static_assert(kWindowStyle == 0x90CA0000, "the window's style");

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
void (*paintFrame)() = nullptr;
HDC paintDc = nullptr;  // set only while WM_PAINT is being handled
char lastError[128] = "";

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
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SYSCOMMAND:
        // The close button, Alt+F4 and the system menu all arrive as SC_CLOSE.
        if (wParam == SC_CLOSE) PostQuitMessage(0);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void ScreenSize(int32_t* width, int32_t* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

bool CreateMainWindow(const WindowParams& params) {
    appInstance = GetModuleHandleA(nullptr);
    paintFrame = params.onPaint;

    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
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
    RECT rc = {params.left, params.top, params.left + params.width, params.top + params.height};
    AdjustWindowRect(&rc, kWindowStyle, FALSE);
    mainWindow = CreateWindowExA(0, params.className, params.title, kWindowStyle, rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                                 appInstance, nullptr);
    if (mainWindow == nullptr) {
        SetLastErrorText("CreateWindowExA");
        return false;
    }
    return true;
}

const char* LastError() { return lastError; }

Message TakeMessage() {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return Message::Empty;
    if (msg.message == WM_QUIT) return Message::Quit;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return Message::Handled;
}

void Invalidate() { InvalidateRect(mainWindow, nullptr, FALSE); }

void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    if (paintDc == nullptr) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top-down, as the back buffer holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB in memory is a 32-bit BI_RGB pixel
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(paintDc, 0, 0, width, height, 0, 0, 0, height, pixels, &info,
                      DIB_RGB_COLORS);
}

void ReadKeyboard(uint8_t keys[256]) { GetKeyboardState(keys); }

void SetTitle(const char* title) { SetWindowTextA(mainWindow, title); }

// Nothing to let go: the window goes with the process. Nor is anything saved on the way out,
// so the end of a session (WM_ENDSESSION, then the process ended) can cut no save short: a
// save runs inside a frame, and the session's messages only come between frames.
int Shutdown(int status) { return status; }

uint32_t Milliseconds() { return timeGetTime(); }

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

void PostQuit() { PostQuitMessage(0); }

}  // namespace platform
