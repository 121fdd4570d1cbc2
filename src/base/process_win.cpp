#include <windows.h>

#include <optional>

#include "base/command_line.h"
#include "base/process.h"
#include "base/scoped_handle_win.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf.h"
#include "base/win_error_win.h"

namespace tv {

namespace {

Error startError(const std::string& program, const std::string& cause) {
  return Error(format("запуск %s: %s", program.c_str(), cause.c_str()));
}

struct AttributeListTraits {
  using Handle = LPPROC_THREAD_ATTRIBUTE_LIST;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle list) noexcept {
    DeleteProcThreadAttributeList(list);
    return true;
  }
};

// The list of handles the child may inherit: only the null device, not
// whatever other inheritable handle the launcher happens to hold.
class InheritList {
 public:
  explicit InheritList(HANDLE* handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_.reset(list);
    updated_ = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle,
                                         sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return updated_ ? list_.get() : nullptr; }

 private:
  std::string storage_;
  // After the memory it lives in, so that it is deleted before that goes.
  UniqueHandle<AttributeListTraits> list_;
  bool updated_ = false;
};

Status create(const std::string& program, const std::wstring& wideProgram, std::wstring commandLine,
              const wchar_t* workDir, BOOL inherit, DWORD flags, STARTUPINFOW& startup) {
  // The program is named separately, so no search path is ever tried; the
  // command line is only what the child reads as its arguments.
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, inherit, flags,
                      nullptr, workDir, &startup, &process)) {
    return startError(program, windowsMessage(GetLastError()));
  }
  ScopedHandle thread(process.hThread);
  ScopedHandle child(process.hProcess);
  return {};
}

}  // namespace

Status startProcess(const std::string& program, const std::vector<std::string>& args,
                    const ProcessOptions& options) {
  // A Windows path holds no quote, and the command line quotes the program.
  std::optional<std::wstring> wideProgram;
  if (program.find('"') == std::string::npos) wideProgram = wideForCall(program);
  std::optional<std::wstring> wideDir = wideForCall(options.workDir);
  if (!wideProgram || !wideDir) return startError(program, "недопустимый путь");
  // The path held no NUL, so a NUL in the command line came with an argument.
  std::optional<std::wstring> commandLine = wideForCall(windowsCommandLine(program, args));
  if (!commandLine) return startError(program, "недопустимый аргумент");
  const wchar_t* workDir = options.workDir.empty() ? nullptr : wideDir->c_str();

  if (!options.detached) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return create(program, *wideProgram, *commandLine, workDir, FALSE, 0, startup);
  }

  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  ScopedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!nul.valid()) return startError(program, windowsMessage(GetLastError()));
  HANDLE inherited = nul.get();
  InheritList inheritList(&inherited);
  if (inheritList.get() == nullptr) return startError(program, windowsMessage(GetLastError()));

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul.get();
  startup.StartupInfo.hStdOutput = nul.get();
  startup.StartupInfo.hStdError = nul.get();
  startup.lpAttributeList = inheritList.get();
  const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
  return create(program, *wideProgram, *commandLine, workDir, TRUE, flags, startup.StartupInfo);
}

}  // namespace tv
