#include "ui/gui_win.h"

#include <windows.h>

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "art/logo.h"
#include "art/sky.h"
#include "base/com_win.h"
#include "base/system_callback.h"
#include "base/utf.h"
#include "base/win_error_win.h"
#include "ui/details_window_win.h"
#include "ui/dib_win.h"
#include "ui/gdi_objects_win.h"

namespace tv {
namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kTaskbarTimer = 2;
constexpr UINT_PTR kPaintTimer = 3;  // one-shot: the paint a refresh left for the frame's end
constexpr UINT kTaskbarDelayMs = 1000;
constexpr UINT kAnimationPeriodMs = 40;

// The one window of the process, set before the window is created so that
// the window procedure reaches it from the first message on.
GUI* currentGUI = nullptr;

HCURSOR handCursor = nullptr;
HCURSOR arrowCursor = nullptr;

// A function of a system library that older Windows versions lack.
template <class Function>
Function systemFunction(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) module = LoadLibraryW(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Per-monitor awareness (v2 where the system has it): every monitor's
// resolution is drawn for, nothing is stretched. The manifest asks for the
// same; these calls cover a start without it.
void declareDPIAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set = systemFunction<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    // The system's context values are small integers cast to handles.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)))) return;  // PER_MONITOR_AWARE_V2
  }
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (auto set = systemFunction<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
    (void)set(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    return;
  }
  (void)SetProcessDPIAware();
}

// The resolution of the monitor the window is on; 0 where the system cannot tell.
int windowDPI(HWND hwnd) {
  using GetDpi = UINT(WINAPI*)(HWND);
  auto get = systemFunction<GetDpi>(L"user32.dll", "GetDpiForWindow");
  return get ? static_cast<int>(get(hwnd)) : 0;
}

// The frame around a client area of the given size, for the resolution.
PixelSize frameFor(PixelSize client, int dpi) {
  RECT frame{0, 0, client.w, client.h};
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  auto adjust = systemFunction<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&frame, kWindowStyle, FALSE, 0, static_cast<UINT>(dpi))) {
    AdjustWindowRect(&frame, kWindowStyle, FALSE);
  }
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// A dark title bar over the dark screen, where Windows offers one: the
// attribute is 20 from Windows 10 20H1 on and was 19 before it. Elsewhere
// the call fails and the system's title bar stays.
void useDarkTitleBar(HWND hwnd) {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  auto set = systemFunction<SetAttribute>(L"dwmapi.dll", "DwmSetWindowAttribute");
  if (!set) return;
  const BOOL dark = TRUE;
  if (FAILED(set(hwnd, 20, &dark, sizeof dark))) (void)set(hwnd, 19, &dark, sizeof dark);
}

// The mouse's position in the client area, and whether it is over this
// window's client area at all (not over another window in front of it).
bool cursorInClient(HWND hwnd, MousePoint& at) {
  POINT screen{};
  if (!GetCursorPos(&screen) || WindowFromPoint(screen) != hwnd) return false;
  POINT client = screen;
  ScreenToClient(hwnd, &client);
  RECT area{};
  GetClientRect(hwnd, &area);
  if (client.x < area.left || client.y < area.top || client.x >= area.right ||
      client.y >= area.bottom) {
    return false;
  }
  at = {static_cast<int>(client.x), static_cast<int>(client.y)};
  return true;
}

int screenDPI() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The controller may block for seconds; the window never waits for it.
// A task that cannot be started loses this click, not the window.
void runClick(GUI& gui, const std::string& id) {
  if (!gui.onClick) return;
  try {
    std::thread([click = gui.onClick, id]() noexcept {
      runCaught("нажатие", [&] { click(id); });
    }).detach();
  } catch (const std::system_error&) {
  }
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
  if (!answer.click.empty()) runClick(gui, answer.click);
}

// A refresh's repaint: at once, or when the frame since the last paint is
// over. True when the window is to be invalidated now. While the paint
// timer runs it stands for a posted refresh: the flag stays set, so that
// the reports until then post nothing, and the timer handles the refresh.
bool repaintNow(GUI& gui, HWND hwnd) {
  switch (gui.pace.refresh(PaintPace::Clock::now())) {
    case PaintPace::Step::PaintNow:
      return true;
    case PaintPace::Step::PaintLater:
      if (!SetTimer(hwnd, kPaintTimer, static_cast<UINT>(gui.pace.delay().count()), nullptr)) {
        gui.pace.timerDone();  // no timer: nothing may wait for one
        return true;
      }
      break;
    case PaintPace::Step::AlreadyLater:
      break;
  }
  gui.refreshPosted.store(true);
  return false;
}

// The refresh message, or the paint timer that stood for it.
void refreshFromState(GUI& gui, HWND hwnd) {
  // Cleared before the state is read: a change made after this posts
  // again, and one made before it is in what is read here.
  gui.refreshPosted.store(false);
  const auto [fraction, error] =
      gui.st.read([](const UIData& d) { return std::pair(d.Fraction, !d.Error.empty()); });
  gui.taskbar.show(taskbarStateFor(fraction, error));
  InputAnswer answer;
  {
    std::lock_guard lock(gui.paintMu);
    answer = onRefresh(gui.mouse, fraction);
  }
  // A stream of reports repaints at most once a frame; the timer rules
  // apply to every refresh as it comes.
  answer.invalidate = answer.invalidate && repaintNow(gui, hwnd);
  apply(gui, hwnd, answer);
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

// The cursor for where the mouse is now: after a paint the buttons may
// have changed under a still mouse.
void followCursor(GUI& gui, HWND hwnd) {
  MousePoint at;
  if (!cursorInClient(hwnd, at)) return;
  InputAnswer answer;
  {
    std::lock_guard lock(gui.paintMu);
    answer = onCursorAt(gui.mouse, gui.buttons, at, true);
  }
  SetCursor(answer.hand ? handCursor : arrowCursor);
  apply(gui, hwnd, answer);
}

// The taskbar's message for a new button (also after Explorer restarted).
UINT taskbarButtonCreated = 0;
// The window thread's COM apartment is there, and the button may be connected.
bool taskbarAllowed = false;
bool taskbarStarted = false;

void connectTaskbar(GUI& gui) {
  if (!gui.taskbarButton) gui.taskbarButton = std::make_unique<ComTaskbar>(gui.hwnd);
  (void)gui.taskbarButton->connect();
  gui.taskbar.attach(gui.taskbarButton.get());
}

// The taskbar's interface takes a while to load, and its loading competes
// with the update cycle's first request and its look at the files, which an
// up-to-date start is made of (bench/wine measures that start). It only
// shows progress, so it waits until the pack is ready or a second has
// passed, whichever is first; until then the taskbar record keeps the last
// look for it.
void startTaskbar(GUI& gui) {
  if (!taskbarAllowed || taskbarStarted) return;
  taskbarStarted = true;
  KillTimer(gui.hwnd, kTaskbarTimer);
  taskbarButtonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
  connectTaskbar(gui);
}

LRESULT windowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  GUI* gui = currentGUI;
  if (!gui) return DefWindowProcW(hwnd, message, wParam, lParam);
  const MousePoint point = pointFromLParam(static_cast<int64_t>(lParam));
  if (taskbarButtonCreated && message == taskbarButtonCreated) {
    if (gui->hwnd == hwnd) connectTaskbar(*gui);
    return 0;
  }

  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      gui->pace.painted(PaintPace::Clock::now());
      HDC dc = BeginPaint(hwnd, &ps);
      gui->paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      followCursor(*gui, hwnd);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR: {
      // Asked before the move that brought it here is handled: the position
      // itself decides, not the hover of the last move.
      MousePoint at;
      // WM_SETCURSOR names the window under the cursor in wParam.
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != hwnd) break;
      if (!cursorInClient(hwnd, at)) {
        bool hand;
        {
          std::lock_guard lock(gui->paintMu);
          hand = wantsHandCursor(gui->mouse, LOWORD(lParam));
        }
        if (!hand) break;
        SetCursor(handCursor);
        return 1;
      }
      InputAnswer answer;
      {
        std::lock_guard lock(gui->paintMu);
        answer = onCursorAt(gui->mouse, gui->buttons, at, true);
      }
      SetCursor(answer.hand ? handCursor : arrowCursor);
      apply(*gui, hwnd, answer);
      return 1;
    }
    case WM_KEYDOWN: {
      const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
      if (wParam == VK_TAB) {
        const bool backwards = GetKeyState(VK_SHIFT) < 0;
        return handle(*gui, hwnd, [&] { return onTab(gui->mouse, gui->buttons, backwards); });
      }
      if (wParam == VK_DOWN || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_LEFT) {
        const bool backwards = wParam == VK_UP || wParam == VK_LEFT;
        return handle(*gui, hwnd, [&] { return onTab(gui->mouse, gui->buttons, backwards); });
      }
      if ((wParam == VK_RETURN || wParam == VK_SPACE) && !repeat) {
        const bool enter = wParam == VK_RETURN;
        return handle(*gui, hwnd, [&] {
          return onActivateKey(gui->mouse, gui->buttons, enter, static_cast<bool>(gui->onClick));
        });
      }
      break;
    }
    case WM_DPICHANGED:
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the suggested rectangle comes in lParam
      gui->changeDPI(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case kReadyMessage:
      startTaskbar(*gui);
      gui->taskbar.packReady(GetForegroundWindow() == hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kTaskbarTimer) {
        startTaskbar(*gui);
        return 0;
      }
      if (wParam == kPaintTimer) {
        KillTimer(hwnd, kPaintTimer);
        gui->pace.timerDone();
        refreshFromState(*gui, hwnd);
        return 0;
      }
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
    case kRefreshMessage:
      refreshFromState(*gui, hwnd);
      return 0;
    case kDetailsMessage: {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the posted text comes in lParam
      const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      if (text) showDetailsWindow(hwnd, gui->scale, *text, [gui] { runClick(*gui, "log"); });
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A message whose handling throws gets the default handling instead.
LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    return windowMessage(hwnd, message, wParam, lParam);
  } catch (...) {
    logCaughtException("окно");
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

ScreenView viewOf(const GUI& gui) {
  ScreenView view;
  view.scale = gui.scale;
  view.hover = gui.mouse.hover;
  view.pressed = gui.mouse.pressed;
  view.focus = gui.mouse.focus;
  view.anim = gui.mouse.anim;
  return view;
}

// The sky at a scale as the window's bitmap, rendered into the bitmap's own
// memory; none when the system refuses the bitmap.
GdiObject<HBITMAP> renderSceneDIB(double scale) {
  const SceneSize size = sceneSizeFor(scale);
  uint8_t* bits = nullptr;
  GdiObject<HBITMAP> bitmap;
  if (size.w > 0 && size.h > 0) bitmap = makeBlankDIB(size.w, size.h, &bits);
  if (bitmap) renderSceneBGRA(scale, bits);
  return bitmap;
}

// The sky rendered on a task of its own while the window thread makes the
// window; finish() waits for it. Without a task the sky is rendered there.
class PendingScene {
 public:
  explicit PendingScene(double scale) : scale_(scale) {
    try {
      // A task that fails leaves no sky: the screen shows its background.
      task_ = std::thread(
          [this]() noexcept { runCaught("небо", [this] { scene_ = renderSceneDIB(scale_); }); });
    } catch (const std::system_error&) {
    }
  }
  PendingScene(const PendingScene&) = delete;
  PendingScene& operator=(const PendingScene&) = delete;
  ~PendingScene() {
    if (task_.joinable()) task_.join();
  }

  // The bitmap, now the caller's.
  [[nodiscard]] GdiObject<HBITMAP> finish() {
    if (task_.joinable()) {
      task_.join();
    } else if (!scene_) {
      scene_ = renderSceneDIB(scale_);
    }
    return std::move(scene_);
  }

 private:
  double scale_;
  GdiObject<HBITMAP> scene_;
  std::thread task_;
};

// The frame's icons for the scale; the previous ones are destroyed once
// the window holds the new ones.
void setIcons(GUI& gui) {
  Icon large = makeIcon(iconSize(32, gui.scale));
  Icon small = makeIcon(iconSize(16, gui.scale));
  SendMessageW(gui.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large.get()));
  SendMessageW(gui.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  gui.largeIcon = std::move(large);
  gui.smallIcon = std::move(small);
}

}  // namespace

// Without a window a null handle would post to the calling thread's queue.
void GUI::refresh() {
  if (!hwnd || refreshPosted.exchange(true)) return;
  // A refused post leaves none in the queue: the next change tries again.
  if (!PostMessageW(hwnd, kRefreshMessage, 0, 0)) refreshPosted.store(false);
}
void GUI::minimize() {
  if (hwnd) ShowWindow(hwnd, SW_MINIMIZE);
}
void GUI::close() {
  if (hwnd) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}
void GUI::announceReady() {
  if (hwnd) PostMessageW(hwnd, kReadyMessage, 0, 0);
}
void GUI::showDetails(const std::string& text) {
  if (!hwnd) return;
  auto owned = std::make_unique<std::string>(text);
  // The window takes the text over when the message reaches it.
  if (PostMessageW(hwnd, kDetailsMessage, 0, reinterpret_cast<LPARAM>(owned.get())))
    (void)owned.release();
}

void GUI::changeDPI(int dpi, const RECT* suggested) {
  const double next = scaleForDPI(dpi);
  // The sky takes a while on every processor; it is made before the lock,
  // so the snapshot task never waits for it.
  GdiObject<HBITMAP> sky = renderSceneDIB(next);
  GdiObject<HBITMAP> old;
  {
    std::lock_guard lock(paintMu);
    scale = next;
    fonts.clear();
    old = std::exchange(scene, std::move(sky));
    // The last pass's rectangles belong to the old scale.
    buttons.clear();
  }
  old.reset();  // outside the lock: no drawing pass holds the old sky any more
  setIcons(*this);

  const PixelSize client = clientSize(next);
  const PixelSize outer = frameFor(client, dpi);
  if (suggested) {
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The suggestion scales the whole frame, title bar included; the client
  // area must be the design grid at the new scale exactly.
  RECT now{};
  GetClientRect(hwnd, &now);
  if (now.right != client.w || now.bottom != client.h) {
    SetWindowPos(hwnd, nullptr, 0, 0, outer.w, outer.h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    GetClientRect(hwnd, &now);
    if (now.right != client.w || now.bottom != client.h) {
      // A frame that came out otherwise than computed: grow by the difference.
      RECT frame{};
      GetWindowRect(hwnd, &frame);
      SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left + client.w - now.right,
                   frame.bottom - frame.top + client.h - now.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

int GUI::clientWidth() const { return clientSize(scale).w; }
int GUI::clientHeight() const { return clientSize(scale).h; }

void GUI::drawTo(HDC dc) {
  const UIData data = st.copy();
  buttons = drawToDC(dc, fonts, scene.get(), data, viewOf(*this));
}

void GUI::paint(HWND window, HDC dc) {
  std::lock_guard lock(paintMu);
  const UIData data = st.copy();
  buttons = paintWindow(window, dc, fonts, scene.get(), data, viewOf(*this));
}

Icon makeIcon(int n) {
  if (n <= 0) return {};
  GdiObject<HBITMAP> colour = makeDIB(renderLogo(n, true, false));
  if (!colour) return {};
  GdiObject<HBITMAP> mask(CreateBitmap(n, n, 1, 1, nullptr));
  if (!mask) return {};
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  // The icon holds copies of both bitmaps; ours go on the way out.
  return Icon(CreateIconIndirect(&info));
}

std::optional<std::wstring> u16(const std::string& text) { return wideForCall(text); }

void messageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags) {
  auto wideText = u16(text);
  auto wideCaption = u16(caption);
  MessageBoxW(owner, wideText ? wideText->c_str() : nullptr,
              wideCaption ? wideCaption->c_str() : nullptr, flags);
}

void RunGUI(UIState& st, std::function<void(const std::string& id)> onClick,
            const std::function<void(GUI&)>& onReady) {
  declareDPIAware();

  // Never freed: the record outlives the loop for the tasks that still hold it.
  auto* gui = new GUI(st, std::move(onClick));
  currentGUI = gui;
  const int dpi = screenDPI();
  gui->scale = scaleForDPI(dpi);
  // The sky is rendered on all processors while the window is made, and is
  // there before the first paint.
  PendingScene sky(gui->scale);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  arrowCursor = arrow;
  handCursor = LoadCursorW(nullptr, IDC_HAND);
  // The class keeps its icons for the life of the process.
  Icon large = makeIcon(iconSize(32, gui->scale));
  Icon small = makeIcon(iconSize(16, gui->scale));

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = wndProc;
  cls.hInstance = instance;
  cls.hIcon = large.release();
  cls.hCursor = arrow;
  cls.lpszClassName = kWindowClass;
  cls.hIconSm = small.release();
  RegisterClassExW(&cls);

  const PixelSize client = clientSize(gui->scale);
  const PixelSize outer = frameFor(client, dpi);
  const PixelPoint at =
      centredOrigin({GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, outer);

  HWND hwnd = CreateWindowExW(0, kWindowClass, L"Torvelund", kWindowStyle, at.x, at.y, outer.w,
                              outer.h, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    messageBox(nullptr, "Не удалось создать окно: " + windowsMessage(GetLastError()), "Torvelund",
               MB_ICONERROR);
    return;
  }
  gui->hwnd = hwnd;
  useDarkTitleBar(hwnd);
  // Created on a monitor of another resolution than the primary one's: that
  // monitor's sky replaces the one rendered for the primary.
  if (const int own = windowDPI(hwnd); own > 0 && scaleForDPI(own) != gui->scale) {
    gui->changeDPI(own, nullptr);
  }
  // Waited for on this thread; one made for another scale is let go at once.
  if (GdiObject<HBITMAP> rendered = sky.finish(); !gui->scene) gui->scene = std::move(rendered);

  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);

  if (onReady) onReady(*gui);

  // COM for the taskbar button, on the thread that owns the window, after
  // the first paint and after onReady has started the work; the button
  // itself comes later still (startTaskbar).
  ComApartment com;
  taskbarAllowed = true;
  if (!SetTimer(hwnd, kTaskbarTimer, kTaskbarDelayMs, nullptr)) startTaskbar(*gui);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (detailsWindowMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The taskbar's interface goes before the apartment it was made in.
  gui->taskbar.attach(nullptr);
  gui->taskbarButton.reset();
}

}  // namespace tv
