#include "ui/gui.h"

#include <windows.h>

#include <system_error>
#include <thread>

#include "art/logo.h"
#include "art/sky.h"
#include "base/utf.h"
#include "base/win_error.h"
#include "ui/dib.h"

namespace tv {
namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kAnimationPeriodMs = 40;

// The one window of the process, set before the window is created so that
// the window procedure reaches it from the first message on.
GUI* currentGUI = nullptr;

HCURSOR handCursor = nullptr;

void declareDPIAware() {
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    auto set = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (set) {
      (void)set(1);  // PROCESS_SYSTEM_DPI_AWARE
      return;
    }
  }
  (void)SetProcessDPIAware();
}

int screenDPI() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Carries out what the input rules answered. Runs on the window's thread,
// without paintMu: none of these calls paints synchronously.
void apply(GUI& gui, HWND hwnd, const InputAnswer& answer) {
  if (answer.startTimer) SetTimer(hwnd, kAnimationTimer, kAnimationPeriodMs, nullptr);
  if (answer.stopTimer) KillTimer(hwnd, kAnimationTimer);
  if (answer.trackLeave) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd;
    track.dwHoverTime = 0;
    TrackMouseEvent(&track);
  }
  if (answer.invalidate) InvalidateRect(hwnd, nullptr, FALSE);
  if (!answer.click.empty() && gui.onClick) {
    // The controller may block for seconds; the window never waits for it.
    // A task that cannot be started loses this click, not the window.
    try {
      std::thread([click = gui.onClick, id = answer.click] { click(id); }).detach();
    } catch (const std::system_error&) {
    }
  }
}

// Runs one input rule under paintMu, then applies its answer.
template <class Rule>
LRESULT handle(GUI& gui, HWND hwnd, Rule rule) {
  InputAnswer answer;
  {
    std::lock_guard lock(gui.paintMu);
    answer = rule();
  }
  apply(gui, hwnd, answer);
  return 0;
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  GUI* gui = currentGUI;
  if (!gui) return DefWindowProcW(hwnd, message, wParam, lParam);
  const MousePoint point = pointFromLParam(static_cast<int64_t>(lParam));

  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      gui->paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR: {
      bool hand;
      {
        std::lock_guard lock(gui->paintMu);
        hand = wantsHandCursor(gui->mouse, LOWORD(lParam));
      }
      if (hand) {
        SetCursor(handCursor);
        return 1;
      }
      break;
    }
    case WM_TIMER:
      return handle(*gui, hwnd, [&] { return onTimer(gui->mouse); });
    case WM_MOUSEMOVE:
      return handle(*gui, hwnd, [&] { return onMouseMove(gui->mouse, gui->buttons, point); });
    case WM_LBUTTONDOWN:
      return handle(*gui, hwnd, [&] { return onLeftDown(gui->mouse, gui->buttons, point); });
    case WM_LBUTTONUP:
      return handle(*gui, hwnd, [&] {
        return onLeftUp(gui->mouse, gui->buttons, point, static_cast<bool>(gui->onClick));
      });
    case WM_MOUSELEAVE:
      return handle(*gui, hwnd, [&] { return onMouseLeave(gui->mouse); });
    case kRefreshMessage: {
      double fraction;
      {
        std::lock_guard lock(gui->st.mu);
        fraction = gui->st.Fraction;
      }
      return handle(*gui, hwnd, [&] { return onRefresh(gui->mouse, fraction); });
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

ScreenView viewOf(const GUI& gui) {
  ScreenView view;
  view.scale = gui.scale;
  view.hover = gui.mouse.hover;
  view.pressed = gui.mouse.pressed;
  view.anim = gui.mouse.anim;
  return view;
}

}  // namespace

// Without a window a null handle would post to the calling thread's queue.
void GUI::refresh() {
  if (hwnd) PostMessageW(hwnd, kRefreshMessage, 0, 0);
}
void GUI::minimize() {
  if (hwnd) ShowWindow(hwnd, SW_MINIMIZE);
}
void GUI::close() {
  if (hwnd) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

int GUI::clientWidth() const { return clientSize(scale).w; }
int GUI::clientHeight() const { return clientSize(scale).h; }

void GUI::drawTo(HDC dc) {
  const UIData data = st.copy();
  buttons = drawToDC(dc, fonts, scene, data, viewOf(*this));
}

void GUI::paint(HWND window, HDC dc) {
  std::lock_guard lock(paintMu);
  const UIData data = st.copy();
  buttons = paintWindow(window, dc, fonts, scene, data, viewOf(*this));
}

HICON makeIcon(int n) {
  if (n <= 0) return nullptr;
  HBITMAP colour = makeDIB(renderLogo(n, true, false));
  if (!colour) return nullptr;
  HBITMAP mask = CreateBitmap(n, n, 1, 1, nullptr);
  HICON icon = nullptr;
  if (mask) {
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    icon = CreateIconIndirect(&info);
    DeleteObject(mask);
  }
  DeleteObject(colour);
  return icon;
}

std::optional<std::wstring> u16(const std::string& text) { return wideForCall(text); }

void messageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags) {
  auto wideText = u16(text);
  auto wideCaption = u16(caption);
  MessageBoxW(owner, wideText ? wideText->c_str() : nullptr,
              wideCaption ? wideCaption->c_str() : nullptr, flags);
}

void RunGUI(UIState& st, std::function<void(const std::string& id)> onClick,
            std::function<void(GUI&)> onReady) {
  declareDPIAware();

  // Never freed: the record outlives the loop for the tasks that still hold it.
  auto* gui = new GUI(st, std::move(onClick));
  currentGUI = gui;
  gui->scale = scaleForDPI(screenDPI());

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  handCursor = LoadCursorW(nullptr, IDC_HAND);
  HICON large = makeIcon(iconSize(32, gui->scale));
  HICON small = makeIcon(iconSize(16, gui->scale));

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = wndProc;
  cls.hInstance = instance;
  cls.hIcon = large;
  cls.hCursor = arrow;
  cls.lpszClassName = kWindowClass;
  cls.hIconSm = small;
  RegisterClassExW(&cls);

  const PixelSize client = clientSize(gui->scale);
  RECT frame{0, 0, client.w, client.h};
  AdjustWindowRect(&frame, kWindowStyle, FALSE);
  const PixelSize outer{frame.right - frame.left, frame.bottom - frame.top};
  const PixelPoint at = centredOrigin(
      {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, outer);

  HWND hwnd = CreateWindowExW(0, kWindowClass, L"Torvelund", kWindowStyle, at.x, at.y, outer.w,
                              outer.h, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    messageBox(nullptr, "Не удалось создать окно: " + windowsMessage(GetLastError()), "Torvelund",
               MB_ICONERROR);
    return;
  }
  gui->hwnd = hwnd;
  // The sky is rendered once, on all processors, before the first paint.
  gui->scene = makeDIB(renderScene(gui->scale));

  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);

  if (onReady) onReady(*gui);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace tv
