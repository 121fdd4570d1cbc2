// A stand-in for prismlauncher.exe in the demo archive. It does no more than
// the launcher relies on being observable: every start appends its working
// folder and arguments to launches.txt beside the program, and a start
// without arguments (the launcher's account button) stores an account, as a
// player signing in would, in accounts.json beside the program.
//
// launches.txt, UTF-8, one block per start:
//   cwd=<working folder>
//   arg=<argument>        (one line each, in order)
//   end
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring programFolder() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  std::wstring folder(path, length);
  const size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

void write(const std::wstring& path, const std::string& data, bool append) {
  HANDLE file =
      CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  wchar_t cwd[32768];
  const DWORD cwdLength = GetCurrentDirectoryW(32768, cwd);

  std::string record = "cwd=" + utf8(std::wstring(cwd, cwdLength)) + "\n";
  for (int i = 1; argv && i < count; ++i) record += "arg=" + utf8(argv[i]) + "\n";
  record += "end\n";

  const std::wstring folder = programFolder();
  write(folder + L"\\launches.txt", record, true);
  if (count <= 1) {
    write(folder + L"\\accounts.json",
          "{\n  \"accounts\": [\n    {\n      \"type\": \"MSA\",\n"
          "      \"profile\": { \"name\": \"DemoPlayer\" }\n    }\n  ],\n"
          "  \"formatVersion\": 3\n}\n",
          false);
  }
  if (argv) LocalFree(argv);
  return 0;
}
