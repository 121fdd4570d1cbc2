#include "app/single_instance.h"

#include <windows.h>

#include "ui/gui.h"

namespace tv {

bool singleInstance(bool afterUpdate) {
  for (int retries = 0;; ++retries) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"TorvelundLauncherMutex");
    if (!mutex) return true;  // no guard to be had: run unguarded
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;  // the open handle holds the name
    if (afterUpdate && retries < 40) {
      CloseHandle(mutex);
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
