// The Device over a Windows device context: GDI and msimg32.
#pragma once

#ifdef _WIN32
#include "ui/device.h"
#include "ui/fonts_win.h"
#include "ui/handles_win.h"

namespace tv {

// Carries the painter's calls to a device context, a font cache and a scene bitmap that it only
// borrows. It releases none of them, so all three must outlive it. Since the cache is held by
// reference, fonts made through one object are found again by the next one built over the same
// cache.
class GdiDevice : public Device {
 public:
  // scene: the sky bitmap drawScene copies, or null.
  GdiDevice(HDC dc, FontCache& fonts, HBITMAP scene) : dc_(dc), fonts_(fonts), scene_(scene) {}

  void transparentText() override;
  void fillRect(DeviceRect r, Colour c) override;
  void fillRoundRect(DeviceRect r, int32_t d, Colour c) override;
  void fillEllipse(DeviceRect r, Colour c) override;
  void fillTriangle(DevicePoint a, DevicePoint b, DevicePoint c, Colour colour) override;
  void gradientV(DeviceRect r, Colour top, Colour bottom) override;
  void clipRoundRect(DeviceRect r, int32_t d) override;
  void clearClip() override;
  void drawScene(DeviceRect r) override;
  FontHandle font(const std::string& key, const std::string& face, int32_t height, int32_t weight,
                  bool underline) override;
  void drawText(std::string_view text, DeviceRect r, FontHandle f, Colour c,
                uint32_t flags) override;
  DeviceRect measureText(std::string_view text, DeviceRect r, FontHandle f,
                         uint32_t flags) override;

 private:
  HDC dc_;
  // Clearing this cache deletes the fonts behind the handles that font() has returned, so those
  // must be fetched again afterwards.
  FontCache& fonts_;
  HBITMAP scene_;
};

}  // namespace tv
#endif
