#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/self_update.h"
#include "base/text.h"
#include "base/utf.h"

namespace tv {

namespace {

// One argument in the form that CommandLineToArgvW and the C runtime read
// back unchanged: quoted when it is empty or holds blanks, tabs or quotes;
// backslashes doubled only where a quote follows them.
std::wstring quoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::string lastErrorText() {
  wchar_t* buffer = nullptr;
  DWORD code = GetLastError();
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n ? trimSpace(narrow(std::wstring_view(buffer, n))) : format("ошибка %lu", code);
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace

Status startExecutable(const std::string& exe, const std::vector<std::string>& args) {
  std::optional<std::wstring> program = wideForCall(exe);
  if (!program) return Error(format("запуск %s: недопустимый путь", exe.c_str()));
  std::wstring commandLine = quoteArgument(*program);
  for (const std::string& arg : args) {
    std::optional<std::wstring> wide = wideForCall(arg);
    if (!wide) return Error(format("запуск %s: недопустимый аргумент", exe.c_str()));
    commandLine += L' ';
    commandLine += quoteArgument(*wide);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The new copy inherits the working folder, so relative options mean the same.
  if (!CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return Error(format("запуск %s: %s", exe.c_str(), lastErrorText().c_str()));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

void copyPermissions(const std::string&, const std::string&) {}

void endProcessNow() {
  std::fflush(nullptr);
  ExitProcess(0);
}

}  // namespace tv
