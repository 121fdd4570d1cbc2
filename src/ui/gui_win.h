// The launcher's one window: its record, the start-up that creates it and
// runs its message loop, and a few small Windows wrappers.
#pragma once

#ifdef _WIN32
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "art/image.h"
#include "ui/fonts_win.h"
#include "ui/gdi_objects_win.h"
#include "ui/handles_win.h"
#include "ui/input.h"
#include "ui/paint_pace.h"
#include "ui/screen.h"
#include "ui/taskbar.h"
#include "ui/ui_state.h"
#include "ui/window.h"
#include "ui/window_size.h"

struct tagRECT;
typedef struct tagRECT RECT;

namespace tv {

inline constexpr const wchar_t kWindowClass[] = L"TorvelundLauncher";
inline constexpr unsigned kRefreshMessage = 0x8000 + 1;  // WM_APP + 1
inline constexpr unsigned kReadyMessage = 0x8000 + 2;    // WM_APP + 2: the pack is ready
// WM_APP + 3: show the details window; lParam owns a new std::string.
inline constexpr unsigned kDetailsMessage = 0x8000 + 3;

// The window record. One per process; it lives until the process ends.
//
// Threads: the window procedure and every paint run on the window's thread;
// the snapshot task draws too. Both sides touch fonts, buttons and mouse
// only while holding paintMu (the window procedure takes it for each
// message that reads or changes them), so the snapshot can draw on its own
// thread without racing the window. Lock order: paintMu, then the UI
// state's lock.
class GUI : public Window {
 public:
  GUI(UIState& state, std::function<void(const std::string& id)> click)
      : st(state), onClick(std::move(click)) {}
  GUI(const GUI&) = delete;
  GUI& operator=(const GUI&) = delete;

  HWND hwnd = nullptr;
  UIState& st;
  double scale = 1;             // device pixels per logical pixel, at least 1; paintMu
  FontCache fonts;              // paintMu
  std::vector<button> buttons;  // of the last drawing pass; paintMu
  MouseState mouse;             // hover, pressed, tracking, anim, animOn, focus; paintMu
  GdiObject<HBITMAP> scene;  // the sky at scale, remade with it; none shows the background; paintMu
  Icon largeIcon, smallIcon;                  // the frame's icons at scale; window thread
  std::unique_ptr<ComTaskbar> taskbarButton;  // window thread
  TaskbarProgress taskbar;                    // window thread
  std::function<void(const std::string& id)> onClick;
  std::mutex paintMu;
  // A refresh message is posted and not yet handled, or the paint timer
  // that stands for one runs: the reports of many download tasks then wait
  // for the one refresh instead of each posting its own, which would flood
  // the queue with messages that each repaint.
  std::atomic<bool> refreshPosted{false};
  // When the last paint began and whether a paint waits for the frame's
  // end; window thread.
  PaintPace pace;

  // tv::Window, callable from any thread.
  void refresh() override;
  void minimize() override;
  void close() override;
  void announceReady() override;
  void showDetails(const std::string& text) override;

  // A new resolution (WM_DPICHANGED, or a window created on another
  // monitor): the scale, fonts, sky and icons are made anew for dpi, and the
  // window takes the given frame (or keeps its place), with the client area
  // of the new scale. Window thread.
  void changeDPI(int dpi, const RECT* suggested);

  // The whole screen onto dc (at least the client size); replaces buttons.
  // The caller holds paintMu.
  void drawTo(HDC dc);
  // The whole client area, double-buffered. Takes paintMu itself.
  void paint(HWND window, HDC dc);
  // The screen as an opaque RGBA picture of the client size; an empty
  // picture when the bitmap cannot be made. The caller holds paintMu.
  Image snapshot();

  // The client size in device pixels.
  int clientWidth() const;
  int clientHeight() const;
};

// Creates the window on the calling thread, calls onReady (when given) once
// the window is shown, and runs the message loop until the window is
// destroyed. Returns at once, after a message box, when the window cannot
// be created.
void RunGUI(UIState& st, std::function<void(const std::string& id)> onClick,
            const std::function<void(GUI&)>& onReady);

// The logo as an n × n icon, or none.
Icon makeIcon(int n);

// A message box; waits for the user, the answer is not returned.
void messageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags);

// NUL-terminated UTF-16 for a wide Windows call; none when the text holds a NUL.
std::optional<std::wstring> u16(const std::string& text);

}  // namespace tv
#endif
