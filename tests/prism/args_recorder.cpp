// A stand-in for prismlauncher.exe: writes its working folder, "detached"
// or "attached", and its arguments, each followed by a NUL byte, to
// recorded-args in its working folder (through a temporary file, so a reader
// never sees half of it). Detached means: no console (Windows) or a session
// of its own (elsewhere), and all three standard handles on the null device.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "base/utf.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
bool detached() {
  if (GetConsoleWindow() != nullptr) return false;
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
  }
  return true;
}

std::vector<std::string> recordedFields() {
  wchar_t cwd[32768];
  DWORD length = GetCurrentDirectoryW(32768, cwd);
  std::vector<std::string> fields = {tv::narrow(std::wstring_view(cwd, length)),
                                     detached() ? "detached" : "attached"};
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) fields.push_back(tv::narrow(argv[i]));
  LocalFree(argv);
  return fields;
}

bool writeAndMove(const std::string& data) {
  FILE* out = _wfopen(L"recorded-args.tmp", L"wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  ok = std::fclose(out) == 0 && ok;
  return ok && MoveFileExW(L"recorded-args.tmp", L"recorded-args", MOVEFILE_REPLACE_EXISTING);
}
#else
bool detached() {
  if (getsid(0) != getpid()) return false;
  struct stat null {};
  if (stat("/dev/null", &null) != 0) return false;
  for (int fd = 0; fd < 3; ++fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_rdev != null.st_rdev || !S_ISCHR(st.st_mode)) return false;
  }
  return true;
}

std::vector<std::string> recordedFields(int argc, char** argv) {
  std::vector<char> cwd(4096);
  std::vector<std::string> fields = {getcwd(cwd.data(), cwd.size()) ? cwd.data() : "",
                                     detached() ? "detached" : "attached"};
  for (int i = 1; i < argc; ++i) fields.push_back(argv[i]);
  return fields;
}

bool writeAndMove(const std::string& data) {
  FILE* out = std::fopen("recorded-args.tmp", "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  ok = std::fclose(out) == 0 && ok;
  return ok && std::rename("recorded-args.tmp", "recorded-args") == 0;
}
#endif

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  std::vector<std::string> fields = recordedFields();
#else
  std::vector<std::string> fields = recordedFields(argc, argv);
#endif
  std::string data;
  for (const std::string& field : fields) {
    data += field;
    data += '\0';
  }
  return writeAndMove(data) ? 0 : 1;
}
