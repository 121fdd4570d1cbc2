/*
 * Runs the shared screen drawing on a GDI device context. paintWindow sizes an off-screen bitmap
 * to the client area, has drawToDC fill it, and copies it to the window in one step; both hand
 * back the buttons of that pass.
 */
#include "ui/screen.h"

#include <windows.h>

#include "ui/gdi_device_win.h"
#include "ui/gdi_objects_win.h"

namespace tv {

std::vector<button> drawToDC(HDC dc, FontCache& fonts, HBITMAP scene, const UIData& data,
                             const ScreenView& view) {
  GdiDevice device(dc, fonts, scene);
  Painter painter(device, view.scale);
  return drawScreen(painter, data, view);
}

std::vector<button> paintWindow(HWND hwnd, HDC dc, FontCache& fonts, HBITMAP scene,
                                const UIData& data, const ScreenView& view) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int width = client.right, height = client.bottom;

  MemoryDC memory(dc);
  GdiObject<HBITMAP> buffer(memory ? CreateCompatibleBitmap(dc, width, height) : nullptr);
  if (!buffer) {
    // No room for the off-screen bitmap: draw straight into the window.
    return drawToDC(dc, fonts, scene, data, view);
  }
  std::vector<button> buttons;
  {
    // The copy must run while the bitmap is selected, and the block ends the selection before the
    // bitmap is destroyed.
    Selection withBuffer(memory.get(), buffer.get());
    buttons = drawToDC(memory.get(), fonts, scene, data, view);
    BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
  }
  return buttons;
}

}  // namespace tv
