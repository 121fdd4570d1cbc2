/*
 * Starts a program that outlives the launcher and shares no console or standard streams with it.
 * startDetached converts its texts to UTF-16, opens the null device for the child's three streams,
 * and restricts handle inheritance to that one handle before calling CreateProcessW. The null
 * handle and the attribute list are held by scoped objects, so they are released on each return
 * path, after the child has received its own copy.
 */
#include <windows.h>

#include <optional>

#include "base/text.h"
#include "base/utf.h"
#include "base/win_error.h"
#include "prism/command_line.h"
#include "prism/launch.h"

namespace tv {

namespace {

Error startError(const std::string& program, DWORD code) {
  return Error(format("CreateProcess %s: %s", program.c_str(), windowsMessage(code).c_str()));
}

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  // Both values are tested because Windows calls differ: CreateFileW reports failure with
  // INVALID_HANDLE_VALUE, others with null.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The list of handles the child may inherit: only the null device, not
// whatever other inheritable handle the launcher happens to hold.
class InheritList {
 public:
  // The attribute list keeps the pointer, not the handle's value, so the variable behind it must
  // live until CreateProcessW has returned. After a failure get() returns null.
  explicit InheritList(HANDLE* handle) {
    SIZE_T size = 0;
    // This call is expected to fail; it only tells how many bytes a list with one attribute needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    // Kept apart from list_, since a list that was initialised must be deleted even when the
    // update below fails.
    initialised_ = true;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle,
                                   sizeof(HANDLE), nullptr, nullptr)) {
      return;
    }
    list_ = list;
  }
  ~InheritList() {
    if (initialised_) {
      DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
    }
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::string storage_;
  bool initialised_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

Status startDetached(const std::string& program, const std::string& workDir,
                     const std::vector<std::string>& args) {
  // A quote cannot occur in a Windows file name, and it would end the quoted program name in the
  // command line too early.
  if (program.find('"') != std::string::npos) {
    return startError(program, ERROR_INVALID_NAME);
  }
  auto wideProgram = wideForCall(program);
  auto wideDir = wideForCall(workDir);
  auto wideLine = wideForCall(windowsCommandLine(program, args));
  if (!wideProgram || !wideDir || !wideLine) return startError(program, ERROR_INVALID_PARAMETER);

  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  // A handle named in the inherit list must itself be inheritable, or CreateProcessW fails.
  inheritable.bInheritHandle = TRUE;
  ScopedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!nul.valid()) return startError(program, GetLastError());
  HANDLE inherited = nul.get();
  InheritList inheritList(&inherited);
  if (inheritList.get() == nullptr) return startError(program, GetLastError());

  STARTUPINFOEXW startup{};
  // The size is that of the extended structure, which EXTENDED_STARTUPINFO_PRESENT announces;
  // without that flag the attribute list would be ignored.
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul.get();
  startup.StartupInfo.hStdOutput = nul.get();
  startup.StartupInfo.hStdError = nul.get();
  startup.lpAttributeList = inheritList.get();

  // The program is named separately, so no search path is ever tried; the
  // command line is only what the child reads as its arguments.
  std::wstring commandLine = *wideLine;
  PROCESS_INFORMATION process{};
  const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
  // CreateProcessW may write into the command line, hence the mutable copy. Inheritance must be
  // TRUE for the handle list to work.
  if (!CreateProcessW(wideProgram->c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, wideDir->c_str(), &startup.StartupInfo, &process)) {
    return startError(program, GetLastError());
  }
  // Closing these handles does not end the child; it only gives up the launcher's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace tv
