#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/self_update.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/win_error.h"
#include "prism/command_line.h"

namespace tv {

Status startExecutable(const std::string& exe, const std::vector<std::string>& args) {
  std::optional<std::wstring> program = wideForCall(exe);
  if (!program) return Error(format("запуск %s: недопустимый путь", exe.c_str()));
  // The path held no NUL, so a NUL in the command line came with an argument.
  std::optional<std::wstring> commandLine = wideForCall(windowsCommandLine(exe, args));
  if (!commandLine) return Error(format("запуск %s: недопустимый аргумент", exe.c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The new copy inherits the working folder, so relative options mean the same.
  if (!CreateProcessW(program->c_str(), commandLine->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return Error(format("запуск %s: %s", exe.c_str(), windowsMessage(GetLastError()).c_str()));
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
