// torvelund-e2e-window: what a player's hand does in the end-to-end tests.
//
//   torvelund-e2e-window press <x> <y>     moves to and clicks the client point
//                                          (device pixels) of the launcher's window
//   torvelund-e2e-window wait-gone <s>     waits up to s seconds for no launcher
//                                          window to be left
//
// Exit status 0 on success, 1 when there is no window to press or it stays.
#include <windows.h>

#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wcscmp(argv[1], L"press") == 0) {
    HWND window = FindWindowW(L"TorvelundLauncher", nullptr);
    if (!window) return 1;
    const LPARAM at = MAKELPARAM(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10));
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"wait-gone") == 0) {
    const long tenths = std::wcstol(argv[2], nullptr, 10) * 10;
    for (long i = 0; i <= tenths; ++i) {
      if (!FindWindowW(L"TorvelundLauncher", nullptr)) return 0;
      Sleep(100);
    }
    return 1;
  }
  return 2;
}
