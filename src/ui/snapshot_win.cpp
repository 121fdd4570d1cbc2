// The snapshot draws on its own task, holding paintMu for the pass: the
// window procedure takes the same lock whenever it reads or changes the
// mouse state and the buttons, so the two never race.
#include "ui/snapshot.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "ui/dib_win.h"
#include "ui/gdi_objects_win.h"
#include "ui/gui_win.h"

namespace tv {

Image GUI::snapshot() {
  const PixelSize size = clientSize(scale);
  uint8_t* bits = nullptr;
  GdiObject<HBITMAP> bitmap = makeBlankDIB(size.w, size.h, &bits);
  if (!bitmap) return {};
  MemoryDC memory(nullptr);
  if (!memory) return {};
  Selection withBitmap(memory.get(), bitmap.get());
  drawTo(memory.get());
  GdiFlush();
  return pictureFromBGRA(bits, size.w, size.h);
}

Status writeSnapshot(GUI& gui, const std::string& path) {
  Image picture;
  {
    std::lock_guard lock(gui.paintMu);
    picture = gui.snapshot();
  }
  // The file work happens after the lock, so the window never waits on the disk.
  return writePNGReplacing(picture, path);
}

void snapshotLoop(GUI& gui, const std::string& path) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    (void)writeSnapshot(gui, path);
  }
}

}  // namespace tv
