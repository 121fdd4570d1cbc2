/*
 * Keeps one window with a read-only edit box and two buttons, recorded in a single shared object
 * without a lock. Showing it builds the window or reuses the open one and then replaces the text.
 * Destruction clears the handles, so the next call builds it anew. The keyboard works only if the
 * message loop offers each message to detailsWindowMessage before dispatching it.
 */
#include "ui/details_window_win.h"

#include <windows.h>

#include <utility>

#include "base/system_callback.h"
#include "base/utf.h"
#include "ui/gdi_objects_win.h"
#include "ui/painter.h"

namespace tv {
namespace {

constexpr wchar_t kDetailsClass[] = L"TorvelundDetails";
constexpr int kOpenLogId = 101;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// The one details window of the process; window thread only.
struct Details {
  HWND window = nullptr;
  HWND edit = nullptr;
  GdiObject<HFONT> font;
  // Replaced on every show and not cleared when the window closes, so whatever it captures stays
  // alive until the next show.
  std::function<void()> openLog;
};
Details details;

// The edit box takes "\r\n" for a line end.
std::wstring editText(const std::string& text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // A "\n" that already follows "\r" is left alone: "a\nb\r\nc" becomes "a\r\nb\r\nc".
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  return widen(crlf);
}

LRESULT detailsMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kOpenLogId) {
        if (details.openLog) details.openLog();
        return 0;
      }
      // IDOK is the id of «Закрыть». No control has IDCANCEL: it comes from IsDialogMessageW,
      // which turns Esc into this command.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_NCDESTROY:  // after the controls are gone, so the font may go too
      // The handle is recorded only after CreateWindowExW returns, so a window that dies during
      // its creation does not match and leaves the record as it was.
      if (details.window == hwnd) {
        details.window = nullptr;
        details.edit = nullptr;
        details.font.reset();
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A message whose handling throws gets the default handling instead.
LRESULT CALLBACK detailsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // An exception must not unwind through the system code that calls this procedure, and leaving a
  // noexcept function it would end the process.
  try {
    return detailsMessage(hwnd, message, wParam, lParam);
  } catch (...) {
    logCaughtException("окно подробностей");
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

HWND makeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id,
               double scale, int l, int t, int r, int b) {
  // Both edges are converted and the size is their difference, so the right edge lands exactly on
  // toDevice(r). At scale 1.25 the edges 12 and 588 become 15 and 735, a width of 720.
  const int x = toDevice(l, scale), y = toDevice(t, scale);
  HWND child = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y,
                               toDevice(r, scale) - x, toDevice(b, scale) - y, parent,
                               // A child's control id goes where a menu would.
                               // NOLINTNEXTLINE(performance-no-int-to-ptr)
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  // WM_SETFONT does not hand over ownership: the control goes on using the font in the record,
  // which must therefore outlive it.
  if (child && details.font) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(details.font.get()), TRUE);
  }
  return child;
}

// The window and its controls on a 600 × 360 grid of logical pixels.
bool makeWindow(HWND owner, double scale) {
  // Set only on success, so a failed registration is tried again at the next show, while a class
  // already registered is not registered twice.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = detailsProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands for its brush.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    cls.lpszClassName = kDetailsClass;
    registered = RegisterClassExW(&cls) != 0;
  }
  // The 600 × 360 grid is the client area. AdjustWindowRect grows it by the caption and borders
  // and can make left and top negative, which is why the outer size is taken as differences.
  RECT frame{0, 0, toDevice(600, scale), toDevice(360, scale)};
  AdjustWindowRect(&frame, kStyle, FALSE);
  RECT ownerFrame{};
  GetWindowRect(owner, &ownerFrame);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // Centred over the owner: with an owner at 100, 1000 wide, and a window 620 wide, x = 100 + 380
  // / 2 = 290.
  const int x = ownerFrame.left + (ownerFrame.right - ownerFrame.left - w) / 2;
  const int y = ownerFrame.top + (ownerFrame.bottom - ownerFrame.top - h) / 2;
  HWND window =
      CreateWindowExW(WS_EX_DLGMODALFRAME, kDetailsClass, L"Torvelund — подробности", kStyle, x, y,
                      w, h, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return false;
  details.window = window;
  // Made before the controls, since makeChild passes it on as it creates each one. The negative
  // height asks for a character height, not a cell height.
  details.font = GdiObject<HFONT>(CreateFontW(
      -toDevice(14, scale), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
  details.edit =
      makeChild(window, L"EDIT", L"",
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                0, scale, 12, 12, 588, 306);
  (void)makeChild(window, L"BUTTON", L"Открыть журнал", WS_TABSTOP | BS_PUSHBUTTON, kOpenLogId,
                  scale, 12, 318, 172, 348);
  (void)makeChild(window, L"BUTTON", L"Закрыть", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, scale, 468,
                  318, 588, 348);
  // A control that could not be made does not fail the window; showDetailsWindow checks the edit
  // box before using it.
  return true;
}

}  // namespace

void showDetailsWindow(HWND owner, double scale, const std::string& text,
                       std::function<void()> openLog) {
  details.openLog = std::move(openLog);
  // The scale counts only when the window is made; one that is already open keeps its size and
  // layout and gets the new text and callback.
  if (!details.window && !makeWindow(owner, scale)) return;
  if (details.edit) {
    const std::wstring wide = editText(text);
    SetWindowTextW(details.edit, wide.c_str());
    // All of it selected, so that Ctrl+C at once copies the whole text, with
    // the caret at the start: the error itself is what shows first.
    const int length = GetWindowTextLengthW(details.edit);
    SendMessageW(details.edit, EM_SETSEL, static_cast<WPARAM>(length), 0);
    SendMessageW(details.edit, EM_SCROLLCARET, 0, 0);
    SendMessageW(details.edit, WM_VSCROLL, SB_TOP, 0);
  }
  ShowWindow(details.window, SW_SHOW);
  SetForegroundWindow(details.window);
  // With the focus in the edit box Ctrl+C goes there, and the selection is visible: an edit
  // control without ES_NOHIDESEL hides it while unfocused.
  if (details.edit) SetFocus(details.edit);
}

bool detailsWindowMessage(MSG* message) {
  if (!details.window) return false;
  // wParam is a virtual-key code, so 'A' matches the key with or without Shift. A negative
  // GetKeyState means that Ctrl is down.
  if (message->message == WM_KEYDOWN && message->hwnd == details.edit && message->wParam == 'A' &&
      GetKeyState(VK_CONTROL) < 0) {
    SendMessageW(details.edit, EM_SETSEL, 0, -1);
    return true;
  }
  // When this returns nonzero, the message has already been translated and dispatched, so the loop
  // must not do it again.
  return IsDialogMessageW(details.window, message) != 0;
}

HWND detailsWindow() { return details.window; }

}  // namespace tv
