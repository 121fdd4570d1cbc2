// The real window under Wine: created, sized, painted, driven by mouse and
// refresh messages, pictured by the snapshot, then closed.
#include "ui/gui_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "art/sky.h"
#include "base/com_win.h"
#include "base/file.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "ui/dib_win.h"
#include "ui/gdi_objects_win.h"
#include "ui/snapshot.h"

namespace tv {
namespace {

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

LPARAM centreOf(const GUI& gui, const std::string& id) {
  for (const button& b : gui.buttons) {
    if (b.id == id) return at((b.r.Left + b.r.Right) / 2, (b.r.Top + b.r.Bottom) / 2);
  }
  ADD_FAILURE() << "no button " << id;
  return 0;
}

// Clicks reach the test on the click's own task.
struct ClickLog {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> ids;
  DWORD thread = 0;

  bool waitFor(size_t count) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return ids.size() >= count; });
  }
};

struct Pixel {
  int r, g, b;
};

Pixel pixelOf(const Image& picture, int x, int y) {
  const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.w + x) * 4];
  return {p[0], p[1], p[2]};
}

// The window's picture, as the snapshot task takes it.
Image snapshotOf(GUI& gui) {
  std::lock_guard lock(gui.paintMu);
  return gui.snapshot();
}

// The screen as a window started at this scale draws it: its own fonts and
// its own sky, nothing kept from another scale.
Image freshDrawing(const UIData& data, const ScreenView& view) {
  const PixelSize size = clientSize(view.scale);
  uint8_t* bits = nullptr;
  GdiObject<HBITMAP> bitmap = makeBlankDIB(size.w, size.h, &bits);
  if (!bitmap) return {};
  GdiObject<HBITMAP> sky = makeDIB(renderScene(view.scale));
  FontCache fonts;
  MemoryDC memory(nullptr);
  if (!memory) return {};
  Selection withBitmap(memory.get(), bitmap.get());
  (void)drawToDC(memory.get(), fonts, sky.get(), data, view);
  GdiFlush();
  return pictureFromBGRA(bits, size.w, size.h);
}

void holdShift(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

void pressKey(HWND hwnd, WPARAM key) { SendMessageW(hwnd, WM_KEYDOWN, key, 1); }

TEST(GuiWinTest, IconsAreTheLogoAtTheirSize) {
  for (int n : {16, 20, 32, 40, 256}) {
    const Icon icon = makeIcon(n);
    ASSERT_TRUE(icon) << n;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon.get(), &info)) << n;
    // GetIconInfo hands over copies of the icon's bitmaps.
    const GdiObject<HBITMAP> colourCopy(info.hbmColor), maskCopy(info.hbmMask);
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, n);
    EXPECT_EQ(colour.bmHeight, n);
    EXPECT_TRUE(info.fIcon);
  }
  EXPECT_FALSE(makeIcon(0));
}

TEST(GuiWinTest, TextWithANulHasNoWideForm) {
  EXPECT_EQ(u16("Игра"), std::optional<std::wstring>(L"Игра"));
  EXPECT_EQ(u16(std::string("a\0b", 3)), std::nullopt);
}

// One window per process: the whole life of the window in one test.
TEST(GuiWinTest, WindowLivesFromCreationToClose) {
  UIState st;
  ClickLog clicks;
  test::TempDir dir;
  bool ready = false;

  RunGUI(
      st,
      [&](const std::string& id) {
        std::lock_guard lock(clicks.mu);
        clicks.ids.push_back(id);
        clicks.thread = GetCurrentThreadId();
        clicks.cv.notify_all();
      },
      [&](GUI& gui) {
        ready = true;
        HWND hwnd = gui.hwnd;
        ASSERT_NE(hwnd, nullptr);

        // The class and the frame.
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        EXPECT_EQ(std::wstring(name), L"TorvelundLauncher");
        EXPECT_EQ(FindWindowW(L"TorvelundLauncher", nullptr), hwnd);
        EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & 0x00CF0000, 0x00CA0000);
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, gui.clientWidth());
        EXPECT_EQ(client.bottom, gui.clientHeight());
        EXPECT_GE(gui.scale, 1);
        EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICON), 0);
        EXPECT_TRUE(gui.scene);

        // The first paint happened before onReady: the buttons are known.
        ASSERT_EQ(gui.buttons.size(), 7u);
        EXPECT_EQ(gui.buttons[0].id, "play");
        EXPECT_FALSE(gui.buttons[0].enabled);

        // The disabled play button neither hovers nor clicks.
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, centreOf(gui, "play"));
        EXPECT_EQ(gui.mouse.hover, "");
        EXPECT_TRUE(gui.mouse.tracking);

        // Press and release on "site": one click, on another thread.
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, centreOf(gui, "site"));
        EXPECT_EQ(gui.mouse.hover, "site");
        EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  1);
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, centreOf(gui, "site"));
        EXPECT_EQ(gui.mouse.pressed, "site");
        // Press on "site", release on "folder": no click.
        SendMessageW(hwnd, WM_LBUTTONUP, 0, centreOf(gui, "folder"));
        EXPECT_EQ(gui.mouse.pressed, "");
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, centreOf(gui, "site"));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, centreOf(gui, "site"));
        EXPECT_TRUE(clicks.waitFor(1));
        {
          std::lock_guard lock(clicks.mu);
          EXPECT_EQ(clicks.ids, std::vector<std::string>{"site"});
          EXPECT_NE(clicks.thread, GetCurrentThreadId());
        }
        SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(gui.mouse.hover, "");
        EXPECT_FALSE(gui.mouse.tracking);

        // Refreshes start the timer for a moving bar and stop it again.
        SendMessageW(hwnd, kRefreshMessage, 0, 0);  // Fraction starts at -1
        EXPECT_TRUE(gui.mouse.animOn);
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        EXPECT_EQ(gui.mouse.anim, 1);
        st.update([](UIData& d) {
          d.Fraction = 2;
          d.PlayEnabled = true;
        });
        SendMessageW(hwnd, kRefreshMessage, 0, 0);
        EXPECT_FALSE(gui.mouse.animOn);

        // The reports of six download tasks between two turns of the loop
        // leave one refresh message in the queue; once it is handled, the
        // next change posts again.
        // (A frame after the last paint, with no paint timer left from the
        // refreshes above: a refresh within a frame is handled by that timer.)
        auto settle = [&] {
          const auto giveUp = PaintPace::Clock::now() + std::chrono::seconds(5);
          MSG msg;
          do {
            while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          } while ((gui.refreshPosted || gui.pace.timerPending() ||
                    GetUpdateRect(hwnd, nullptr, FALSE)) &&
                   PaintPace::Clock::now() < giveUp);
        };
        settle();
        std::this_thread::sleep_for(PaintPace::kFrame + std::chrono::milliseconds(5));
        auto handleRefreshes = [&] {
          MSG msg;
          int handled = 0;
          while (PeekMessageW(&msg, hwnd, kRefreshMessage, kRefreshMessage, PM_REMOVE)) {
            DispatchMessageW(&msg);
            ++handled;
          }
          return handled;
        };
        {
          std::vector<std::thread> reporters;
          for (int t = 0; t < 6; ++t) {
            reporters.emplace_back([&] {
              for (int i = 0; i < 200; ++i) gui.refresh();
            });
          }
          for (auto& reporter : reporters) reporter.join();
        }
        EXPECT_EQ(handleRefreshes(), 1);
        gui.refresh();
        EXPECT_EQ(handleRefreshes(), 1);

        // Reports streaming in from six tasks while the loop turns are
        // painted at most once a frame, and the last of them is painted:
        // once the queue is quiet, a paint began after the last change was
        // made (each task notes the time between its last change and its
        // refresh, so a paint after it copied that change).
        {
          std::atomic<bool> reporting{true};
          std::vector<PaintPace::Clock::time_point> lastChanges(6);
          std::vector<std::thread> reporters;
          for (int t = 0; t < 6; ++t) {
            reporters.emplace_back([&, t] {
              for (int i = 0; i <= 300; ++i) {
                st.update([&](UIData& d) { d.Detail = std::to_string(t * 1000 + i); });
                lastChanges[t] = PaintPace::Clock::now();
                gui.refresh();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
            });
          }
          std::thread joiner([&] {
            for (auto& reporter : reporters) reporter.join();
            reporting = false;
          });
          auto pump = [&] {
            MSG msg;
            while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
          };
          while (reporting) pump();
          joiner.join();
          settle();
          EXPECT_FALSE(gui.refreshPosted);
          EXPECT_FALSE(gui.pace.timerPending());
          EXPECT_GE(gui.pace.lastPaint(),
                    *std::max_element(lastChanges.begin(), lastChanges.end()));
        }

        // The snapshot: the client size, drawn with the enabled play button.
        const std::string shot = dir.join("снимок окна.png");
        ASSERT_OK(writeSnapshot(gui, shot));
        auto bytes = readFile(shot);
        ASSERT_OK(bytes);
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels =
            stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                  static_cast<int>(bytes->size()), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        Image picture;
        picture.w = w;
        picture.h = h;
        picture.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
        stbi_image_free(pixels);
        EXPECT_EQ(w, gui.clientWidth());
        EXPECT_EQ(h, gui.clientHeight());
        if (gui.scale == 1) {
          // The enabled face is not the inactive #16304B.
          Pixel face = pixelOf(picture, 580, 360);
          EXPECT_FALSE(face.r == 0x16 && face.g == 0x30 && face.b == 0x4B);
          // The divider line over the footer is #2E4560.
          Pixel divider = pixelOf(picture, 400, 512);
          EXPECT_EQ(divider.r, 0x2E);
          EXPECT_EQ(divider.g, 0x45);
          EXPECT_EQ(divider.b, 0x60);
          // Where nothing is drawn over it, the sky shows pixel for pixel.
          const Image sky = renderScene(gui.scale);
          for (auto [x, y] : {std::pair{700, 30}, std::pair{600, 110}, std::pair{300, 250}}) {
            Pixel shown = pixelOf(picture, x, y);
            Pixel rendered = pixelOf(sky, x, y);
            EXPECT_EQ(shown.r, rendered.r) << x << "," << y;
            EXPECT_EQ(shown.g, rendered.g) << x << "," << y;
            EXPECT_EQ(shown.b, rendered.b) << x << "," << y;
          }
        }
        // The play button is enabled now and hovers.
        ASSERT_EQ(gui.buttons.size(), 7u);
        EXPECT_TRUE(gui.buttons[0].enabled);
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, centreOf(gui, "play"));
        EXPECT_EQ(gui.mouse.hover, "play");

        // A snapshot into a missing folder writes nothing.
        EXPECT_FALSE(writeSnapshot(gui, dir.join("нет/shot.png")));

        // WM_SETCURSOR looks at where the mouse is now, not at the last move.
        SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        {
          POINT onSite{(gui.buttons[3].r.Left + gui.buttons[3].r.Right) / 2,
                       (gui.buttons[3].r.Top + gui.buttons[3].r.Bottom) / 2};
          ClientToScreen(hwnd, &onSite);
          if (SetCursorPos(onSite.x, onSite.y) && WindowFromPoint(onSite) == hwnd) {
            EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                      1);
            EXPECT_EQ(gui.mouse.hover, "site");
            EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
          }
          SetCursorPos(0, 0);
          SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        }

        // The keyboard: Tab walks play, the four links and the two tool
        // links, Shift+Tab goes back.
        std::vector<std::string> order;
        for (int i = 0; i < 8; ++i) {
          pressKey(hwnd, VK_TAB);
          order.push_back(gui.mouse.focus);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"play", "account", "folder", "site", "discord",
                                                   "repair", "log", "play"}));
        holdShift(true);
        pressKey(hwnd, VK_TAB);
        holdShift(false);
        EXPECT_EQ(gui.mouse.focus, "log");
        pressKey(hwnd, VK_TAB);
        EXPECT_EQ(gui.mouse.focus, "play");
        if (gui.scale == 1) {
          // The painter's mark around the focused play button.
          const Image marked = snapshotOf(gui);
          Pixel frame = pixelOf(marked, 561, 360);
          EXPECT_EQ(frame.r, 0xE9);
          EXPECT_EQ(frame.g, 0xEE);
          EXPECT_EQ(frame.b, 0xF5);
        }
        // Space on a focused link is its click; Enter with nothing focused plays.
        pressKey(hwnd, VK_TAB);  // "account"
        pressKey(hwnd, VK_SPACE);
        EXPECT_TRUE(clicks.waitFor(2));
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                     at(10, 10));  // the mouse takes the mark away
        SendMessageW(hwnd, WM_LBUTTONUP, 0, at(10, 10));
        EXPECT_EQ(gui.mouse.focus, "");
        pressKey(hwnd, VK_RETURN);
        EXPECT_TRUE(clicks.waitFor(3));
        {
          std::lock_guard lock(clicks.mu);
          EXPECT_EQ(clicks.ids, (std::vector<std::string>{"site", "account", "play"}));
        }

        // The taskbar button, for real: every call succeeds. The window's
        // own apartment comes after this callback; the test makes one here.
        {
          ComApartment com;
          ComTaskbar button(hwnd);
          EXPECT_TRUE(button.connect());
          EXPECT_TRUE(button.setValue(500, 1000));
          EXPECT_TRUE(button.setMode(TaskbarMode::Normal));
          EXPECT_TRUE(button.setMode(TaskbarMode::Indeterminate));
          EXPECT_TRUE(button.setMode(TaskbarMode::Error));
          EXPECT_TRUE(button.setMode(TaskbarMode::None));
          EXPECT_TRUE(button.flashOnce());
        }
        SendMessageW(hwnd, kReadyMessage, 0, 0);

        // Another monitor's resolution: the suggested frame, then the client
        // area, the fonts and the sky of 120 dots per inch, pixel for pixel
        // what a start at that resolution draws.
        RECT before{};
        GetWindowRect(hwnd, &before);
        RECT suggested{before.left + 10, before.top + 10, before.left + 10 + 1120,
                       before.top + 10 + 730};
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120),
                     reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(gui.scale, 1.25);
        RECT moved{};
        GetWindowRect(hwnd, &moved);
        EXPECT_EQ(moved.left, suggested.left);
        EXPECT_EQ(moved.top, suggested.top);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 1100);
        EXPECT_EQ(client.bottom, 690);
        const Image after = snapshotOf(gui);
        ScreenView view;
        {
          std::lock_guard lock(gui.paintMu);
          view.scale = gui.scale;
          view.hover = gui.mouse.hover;
          view.pressed = gui.mouse.pressed;
          view.focus = gui.mouse.focus;
          view.anim = gui.mouse.anim;
        }
        const Image started = freshDrawing(st.copy(), view);
        EXPECT_EQ(after.w, 1100);
        EXPECT_EQ(after.h, 690);
        ASSERT_EQ(started.w, after.w);
        ASSERT_EQ(started.h, after.h);
        size_t differ = 0;
        for (size_t i = 0; i < after.rgba.size(); ++i) differ += after.rgba[i] != started.rgba[i];
        EXPECT_EQ(differ, 0u);
        // The buttons are hit in the new device pixels.
        ASSERT_EQ(gui.buttons.size(), 7u);
        EXPECT_EQ(gui.buttons[0].r.Left, 708);
        EXPECT_EQ(gui.buttons[0].r.Bottom, 503);

        gui.close();
      });
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace tv
