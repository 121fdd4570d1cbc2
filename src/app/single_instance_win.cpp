#include "app/single_instance.h"

#include <windows.h>

#include "base/scoped_handle_win.h"
#include "ui/gui_win.h"

namespace tv {

bool singleInstance(bool afterUpdate) {
  for (int retries = 0;; ++retries) {
    ScopedHandle mutex(CreateMutexW(nullptr, FALSE, L"TorvelundLauncherMutex"));
    if (!mutex.valid()) return true;  // no guard to be had: run unguarded
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      // The open handle holds the name for as long as this process lives, so
      // it is given up on purpose, never closed; the system closes it at exit.
      (void)mutex.release();
      return true;
    }
    if (afterUpdate && retries < 40) {
      mutex.reset();
      Sleep(250);
      continue;
    }
    if (HWND other = FindWindowW(kWindowClass, nullptr)) {
      ShowWindow(other, SW_RESTORE);
      SetForegroundWindow(other);
    }
    return false;
  }
}

}  // namespace tv
