// torvelund-e2e-window: what a player's hand does in the end-to-end tests.
//
//   torvelund-e2e-window press <x> <y>     moves to and clicks the client point
//                                          (device pixels) of the launcher's window
//   torvelund-e2e-window key <vk>          presses and releases the virtual key
//                                          (decimal, e.g. 9 for Tab) in the window
//   torvelund-e2e-window wait-gone <s>     waits up to s seconds for no launcher
//                                          window to be left
//   torvelund-e2e-window minimize          minimises the launcher's window
//   torvelund-e2e-window restored <s>      waits up to s seconds for the window
//                                          to be shown, not minimised
//   torvelund-e2e-window iconic <s>        waits up to s seconds for the window
//                                          to be minimised
//   torvelund-e2e-window shown <class> <s> waits up to s seconds for a visible
//                                          window of the class
//   torvelund-e2e-window capture <class> <bmp>  writes the window of the class,
//                                          frame included, as a 24-bit BMP file
//   torvelund-e2e-window resources <exe>   prints what Explorer reads from the
//                                          program: its icons, manifest and version
//   torvelund-e2e-window message-box <s> <exe> <args...>  starts the program as
//                                          a shortcut does (no console, no
//                                          standard handles), waits up to s
//                                          seconds for its message box, prints
//                                          the box's text, presses OK and prints
//                                          the program's "exit=N"
//
// Exit status 0 on success, 1 when there is no window to press or it stays.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

BOOL CALLBACK countIcon(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR counter) {
  // The sizes of the group's images: an icon directory entry is 14 bytes
  // after the 6-byte header, its first byte the width (0 for 256).
  HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (HGLOBAL loaded = found ? LoadResource(module, found) : nullptr) {
    const auto* group = static_cast<const unsigned char*>(LockResource(loaded));
    const int count = group[4] | (group[5] << 8);
    for (int i = 0; i < count; ++i) {
      const int width = group[6 + 14 * i];
      std::printf("icon=%d\n", width == 0 ? 256 : width);
    }
  }
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

int describe(const wchar_t* exe) {
  HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  int groups = 0;
  EnumResourceNamesW(module, MAKEINTRESOURCEW(14), countIcon, reinterpret_cast<LONG_PTR>(&groups));
  std::printf("icon-groups=%d\n", groups);
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (manifest) {
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
    const std::string body(text, SizeofResource(module, manifest));
    for (const char* key :
         {"dpiAware", "PerMonitorV2", "longPathAware", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
      std::printf("manifest-%s=%d\n", key, body.find(key) != std::string::npos ? 1 : 0);
    }
  }
  FreeLibrary(module);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
  std::vector<unsigned char> info(size);
  if (size && GetFileVersionInfoW(exe, 0, size, info.data())) {
    for (const wchar_t* key : {L"ProductName", L"ProductVersion"}) {
      std::wstring query = std::wstring(L"\\StringFileInfo\\041904B0\\") + key;
      void* value = nullptr;
      UINT length = 0;
      if (VerQueryValueW(info.data(), query.c_str(), &value, &length) && length) {
        std::printf("%s=%s\n", utf8(key).c_str(), utf8(static_cast<wchar_t*>(value)).c_str());
      }
    }
  }
  return 0;
}

// The window as the screen shows it, into a bottom-up 24-bit BMP file.
int capture(const wchar_t* cls, const wchar_t* path) {
  HWND window = FindWindowW(cls, nullptr);
  if (!window) return 1;
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  const int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h);
  GetDIBits(memory, bitmap, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* out = _wfopen(path, L"wb");
  if (!out) return 1;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  return 0;
}

struct BoxSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK findBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (owner != search->process || std::wcscmp(className, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

int messageBox(long seconds, int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  // Without a console of its own to attach to and with no standard handles,
  // the program is where a double-click leaves it.
  FreeConsole();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &started)) {
    return 1;
  }
  CloseHandle(started.hThread);
  BoxSearch search{started.dwProcessId, nullptr};
  for (long i = 0; i <= seconds * 10 && !search.found; ++i) {
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(100);
  }
  if (!search.found) {
    TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hProcess);
    return 1;
  }
  // The box's text is its static control, 0xFFFF.
  wchar_t text[8192] = {};
  GetDlgItemTextW(search.found, 0xFFFF, text, 8192);
  std::printf("%s\n", utf8(text).c_str());
  PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  DWORD status = 1;
  if (WaitForSingleObject(started.hProcess, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(started.hProcess, &status)) {
    TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hProcess);
    return 1;
  }
  CloseHandle(started.hProcess);
  std::printf("exit=%lu\n", status);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wcscmp(argv[1], L"press") == 0) {
    HWND window = FindWindowW(L"TorvelundLauncher", nullptr);
    if (!window) return 1;
    const LPARAM at =
        MAKELPARAM(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10));
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"key") == 0) {
    HWND window = FindWindowW(L"TorvelundLauncher", nullptr);
    if (!window) return 1;
    const auto key = static_cast<WPARAM>(std::wcstol(argv[2], nullptr, 10));
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, LPARAM(0xC0000001));
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"message-box") == 0) {
    return messageBox(std::wcstol(argv[2], nullptr, 10), argc - 3, argv + 3);
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"wait-gone") == 0) {
    const long tenths = std::wcstol(argv[2], nullptr, 10) * 10;
    for (long i = 0; i <= tenths; ++i) {
      if (!FindWindowW(L"TorvelundLauncher", nullptr)) return 0;
      Sleep(100);
    }
    return 1;
  }
  if (argc >= 2 && std::wcscmp(argv[1], L"minimize") == 0) {
    HWND window = FindWindowW(L"TorvelundLauncher", nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_MINIMIZE);
    for (int i = 0; i < 50 && !IsIconic(window); ++i) Sleep(100);
    return IsIconic(window) ? 0 : 1;
  }
  const bool restored = argc >= 3 && std::wcscmp(argv[1], L"restored") == 0;
  const bool iconic = argc >= 3 && std::wcscmp(argv[1], L"iconic") == 0;
  if (restored || iconic) {
    const long tenths = std::wcstol(argv[2], nullptr, 10) * 10;
    for (long i = 0; i <= tenths; ++i) {
      HWND window = FindWindowW(L"TorvelundLauncher", nullptr);
      if (window && IsWindowVisible(window) && (IsIconic(window) != 0) == iconic) return 0;
      Sleep(100);
    }
    return 1;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"shown") == 0) {
    // shown <class> <seconds>: a visible window of the class appears in time.
    const long tenths = std::wcstol(argv[3], nullptr, 10) * 10;
    for (long i = 0; i <= tenths; ++i) {
      HWND window = FindWindowW(argv[2], nullptr);
      if (window && IsWindowVisible(window)) return 0;
      Sleep(100);
    }
    return 1;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"capture") == 0) return capture(argv[2], argv[3]);
  if (argc >= 3 && std::wcscmp(argv[1], L"resources") == 0) return describe(argv[2]);
  return 2;
}
