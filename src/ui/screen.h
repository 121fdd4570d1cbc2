// The launcher's one screen: title, server state, news, the play button with
// the progress under it, and the footer links, drawn over the sky.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/device.h"
#include "ui/painter.h"
#include "ui/ui_state.h"
#ifdef _WIN32
#include "ui/fonts_win.h"
#include "ui/handles_win.h"
#endif

namespace tv {

// A clickable area in device pixels.
struct button {
  // "play", a footer link, "repair", "log", "details", "mods"; on the
  // choice screen "mod:<n>", "mods-prev", "mods-next", "mods-continue"
  std::string id;
  DeviceRect r;
  bool enabled = false;
};

// The window's side of a pass: its scale and mouse state, and the frame of
// the moving progress bar.
struct ScreenView {
  double scale = 1;
  std::string hover, pressed;
  std::string focus;  // the control the keyboard is on, or empty
  int64_t anim = 0;
};

// The header's second line: the pack's Minecraft and NeoForge versions once
// a pack has been read, the built-in text until then.
std::string gameLine(const UIData& data);

// Draws every element of the screen from a copy of the UI data and returns
// its buttons: "play", the four footer links left to right, the two tool
// links left to right, "details" while an error is shown, and "mods" when
// the pack has optional mods. While the player chooses optional mods, the
// choice screen and its buttons instead.
std::vector<button> drawScreen(Painter& painter, const UIData& data, const ScreenView& view);

#ifdef _WIN32
// The screen into a device context at least 880 × 552 logical pixels large;
// scene is the sky bitmap, or null for the plain background.
std::vector<button> drawToDC(HDC dc, FontCache& fonts, HBITMAP scene, const UIData& data,
                             const ScreenView& view);
// The whole client area, double-buffered: drawn into a compatible bitmap
// and copied to dc with one BitBlt.
std::vector<button> paintWindow(HWND hwnd, HDC dc, FontCache& fonts, HBITMAP scene,
                                const UIData& data, const ScreenView& view);
#endif

}  // namespace tv
