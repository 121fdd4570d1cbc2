#include <windows.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/busy_wait.h"
#include "base/file.h"
#include "base/long_path_win.h"
#include "base/path.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/win_error_win.h"

namespace tv {

namespace {

// Another program holds the file: open without sharing, locked, mapped into
// memory, or (for a file being deleted or scanned) access denied.
bool isBusy(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED || code == ERROR_USER_MAPPED_FILE;
}

bool isDiskFull(DWORD code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

Error sysError(const char* op, const std::string& path, DWORD code) {
  const ErrorKind kind = isBusy(code)       ? ErrorKind::FileBusy
                         : isDiskFull(code) ? ErrorKind::DiskFull
                                            : ErrorKind::Other;
  return Error(std::string(op) + " " + path + ": " + windowsMessage(code), kind)
      .because(windowsReason(code));
}

// A path with a NUL inside names nothing the system could open.
std::optional<std::wstring> widePath(const std::string& path) { return longPathForCall(path); }

constexpr DWORD kBadName = ERROR_INVALID_NAME;

int64_t unixSeconds(FILETIME ft) {
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  // 100 ns ticks since 1601-01-01; whole seconds since 1970-01-01, rounded down.
  constexpr int64_t kEpochDiff = 11644473600LL;
  int64_t ticks = static_cast<int64_t>(t.QuadPart);
  int64_t seconds = ticks / 10000000;
  if (ticks % 10000000 < 0) --seconds;
  return seconds - kEpochDiff;
}

}  // namespace

namespace {

FileInfo fileInfo(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, FILETIME written) {
  FileInfo info;
  info.isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.size = info.isDir ? 0 : static_cast<int64_t>((uint64_t(sizeHigh) << 32) | sizeLow);
  info.mtime = unixSeconds(written);
  return info;
}

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Opening the path follows links, so the answer is about their target. An
// open costs far more than a look at the name (a scan where an antivirus
// looks at every open), so it is only the way for what that look cannot
// answer (bench/wine times the looks of a start).
Result<FileInfo> statByHandle(const std::wstring& wide, const std::string& path) {
  const ScopedHandle h(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return sysError("stat", path, GetLastError());
  BY_HANDLE_FILE_INFORMATION data{};
  if (!GetFileInformationByHandle(h.get(), &data)) return sysError("stat", path, GetLastError());
  return fileInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                  data.ftLastWriteTime);
}

}  // namespace

Result<FileInfo> statPath(const std::string& path) {
  auto wide = widePath(path);
  if (!wide) return sysError("stat", path, kBadName);
  return statLongPath(*wide, path);
}

Result<FileInfo> statLongPath(const std::wstring& longPath, const std::string& path) {
  // One call that opens no handle, with the same attributes, size and
  // last-write time as the handle gives (a folder listing is no cheaper and
  // may show a size that lags behind a file still being written). A reparse
  // point (a symbolic link, a junction) answers there about itself, so it
  // takes the handle, which follows it; so does any refusal other than a
  // missing name, in case an open would not meet it.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(longPath.c_str(), GetFileExInfoStandard, &data)) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return fileInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                      data.ftLastWriteTime);
    }
  } else if (const DWORD code = GetLastError(); isMissing(code)) {
    return sysError("stat", path, code);
  }
  return statByHandle(longPath, path);
}

bool pathExists(const std::string& path) {
  auto wide = widePath(path);
  return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

Status createDirs(const std::string& path) {
  auto wide = widePath(path);
  if (!wide) return sysError("mkdir", path, kBadName);
  DWORD attrs = GetFileAttributesW(wide->c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {};
    return sysError("mkdir", path, ERROR_DIRECTORY);
  }
  std::string parent = parentPath(path);
  if (parent != path && parent != "." && !endsWith(parent, ":") && !endsWith(parent, ":\\")) {
    TRY(createDirs(parent));
  }
  if (!CreateDirectoryW(wide->c_str(), nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) {
      attrs = GetFileAttributesW(wide->c_str());
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
    }
    return sysError("mkdir", path, code);
  }
  return {};
}

namespace {

Error renameError(const std::string& from, const std::string& to, DWORD code) {
  return sysError("rename", from + " " + to, code);
}

// A folder where the file should go is refused as access denied, which is no
// program holding it: the system's message, not a busy file.
Error folderInTheWay(const std::string& from, const std::string& to, DWORD code) {
  return Error("rename " + from + " " + to + ": " + windowsMessage(code));
}

// Runs one move (true when it succeeded, else the system's error code is
// set) until it succeeds, fails for good, or the target stays held.
template <class MoveOnce>
Status retryMove(const std::string& from, const std::string& to, const std::wstring& wideTo,
                 MoveOnce moveOnce) {
  for (int attempt = 0;; ++attempt) {
    if (moveOnce()) return {};
    DWORD code = GetLastError();
    // Waiting would not clear a folder out of the way.
    if (code == ERROR_ACCESS_DENIED && isFolder(wideTo)) return folderInTheWay(from, to, code);
    if (isBusy(code) && waitBeforeBusyRetry(attempt)) continue;
    return renameError(from, to, code);
  }
}

}  // namespace

Status renamePath(const std::string& from, const std::string& to) {
  auto wideFrom = widePath(from);
  auto wideTo = widePath(to);
  if (!wideFrom || !wideTo) return renameError(from, to, kBadName);
  return retryMove(from, to, *wideTo, [&] {
    return MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  });
}

namespace {

// One try: ERROR_SUCCESS when the path is gone (removed says whether it was there).
DWORD removeOnce(const std::wstring& path, bool& removed) {
  removed = false;
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : code;
  }
  BOOL ok = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                               : DeleteFileW(path.c_str());
  if (!ok) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : code;
  }
  removed = true;
  return ERROR_SUCCESS;
}

}  // namespace

Result<Removal> removePath(const std::string& path) {
  auto wide = widePath(path);
  if (!wide) return sysError("remove", path, kBadName);
  for (int attempt = 0;; ++attempt) {
    bool removed = false;
    const DWORD code = removeOnce(*wide, removed);
    if (code == ERROR_SUCCESS) return removed ? Removal::Removed : Removal::NothingThere;
    if (isBusy(code) && waitBeforeBusyRetry(attempt)) continue;
    return sysError("remove", path, code);
  }
}

Result<std::vector<std::string>> listFolder(const std::string& path) {
  auto wide = widePath(path);
  if (!wide) return sysError("list", path, kBadName);
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileExW((*wide + L"\\*").c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return sysError("list", path, GetLastError());
  std::vector<std::string> names;
  DWORD code = ERROR_SUCCESS;
  for (;;) {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
    if (!FindNextFileW(h, &found)) {
      code = GetLastError();
      break;
    }
  }
  FindClose(h);
  if (code != ERROR_NO_MORE_FILES) return sysError("list", path, code);
  return names;
}

Result<File> File::open(const std::string& path, Mode mode, int perm) {
  auto wide = widePath(path);
  if (!wide) return sysError("open", path, kBadName);
  DWORD access = mode == Mode::Read ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
  // The right to rename the file through this handle (moveTo).
  if (mode == Mode::ReadWriteTruncToMove) access |= DELETE;
  DWORD disposition = mode == Mode::Read            ? OPEN_EXISTING
                      : mode == Mode::ReadWriteKeep ? OPEN_ALWAYS
                                                    : CREATE_ALWAYS;
  // Windows has no permission bits; a mode without the owner's write bit
  // makes the file read-only, as elsewhere.
  DWORD attributes =
      (mode != Mode::Read && !(perm & 0200)) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  HANDLE h =
      CreateFileW(wide->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) return sysError("open", path, GetLastError());
  File file;
  file.handle_.reset(h);
  file.path_ = path;
  file.movable_ = mode == Mode::ReadWriteTruncToMove;
  return file;
}

File::File(File&& other) noexcept
    : handle_(std::move(other.handle_)),
      movable_(std::exchange(other.movable_, false)),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::move(other.handle_);
    path_ = std::move(other.path_);
    movable_ = std::exchange(other.movable_, false);
  }
  return *this;
}

File::~File() { (void)close(); }

Result<size_t> File::read(char* buffer, size_t size) {
  DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(handle_.get(), buffer, want, &got, nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return size_t{0};
    return sysError("read", path_, code);
  }
  return static_cast<size_t>(got);
}

Status File::readAt(uint64_t offset, void* buffer, size_t size) const {
  // On a handle opened without FILE_FLAG_OVERLAPPED, ReadFile with an offset
  // also moves the file position past what it read: keep the position and
  // put it back on every way out.
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    return sysError("seek", path_, GetLastError());
  }
  Status read = [&]() -> Status {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
      DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (!ReadFile(handle_.get(), out, chunk, &got, &at)) {
        DWORD code = GetLastError();
        if (code != ERROR_HANDLE_EOF) return sysError("read", path_, code);
        got = 0;
      }
      if (got == 0) return Error("read " + path_ + ": неожиданный конец файла");
      out += got;
      size -= got;
      offset += got;
    }
    return {};
  }();
  if (!SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN) && read) {
    return sysError("seek", path_, GetLastError());
  }
  return read;
}

Result<uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_.get(), &size)) return sysError("stat", path_, GetLastError());
  return static_cast<uint64_t>(size.QuadPart);
}

Status File::writeAll(const char* data, size_t size) {
  while (size > 0) {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!WriteFile(handle_.get(), data, want, &put, nullptr)) {
      return sysError("write", path_, GetLastError());
    }
    data += put;
    size -= put;
  }
  return {};
}

Status File::sync() {
  if (!FlushFileBuffers(handle_.get())) return sysError("sync", path_, GetLastError());
  return {};
}

Status File::close() {
  if (!handle_.valid()) return {};
  if (!handle_.close()) return sysError("close", path_, GetLastError());
  return {};
}

bool File::isOpen() const { return handle_.valid(); }

namespace {

// The system's own name for a path in the long form: \\?\C:\... is
// \??\C:\..., which a rename through a handle takes on every version.
std::optional<std::wstring> systemName(const std::wstring& longPath) {
  if (longPath.rfind(L"\\\\?\\", 0) != 0) return std::nullopt;
  return L"\\??\\" + longPath.substr(4);
}

// A file system that cannot rename through a handle says so with one of these.
bool refusesHandleRename(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION;
}

}  // namespace

Status File::moveTo(const std::string& to) {
  Status moved = [&]() -> Status {
    auto wideTo = widePath(to);
    if (!wideTo) return sysError("rename", path_ + " " + to, kBadName);
    const std::optional<std::wstring> name = systemName(*wideTo);
    if (!movable_ || !name) return renamePath(path_, to);
    // The open handle is renamed: MoveFileExW would open the file again by
    // its path and close it, each a call that costs under Wine.
    const size_t nameBytes = name->size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name->c_str(), nameBytes + sizeof(wchar_t));
    bool refused = false;
    Status viaHandle = retryMove(path_, to, *wideTo, [&] {
      if (SetFileInformationByHandle(handle_.get(), FileRenameInfo, info,
                                     static_cast<DWORD>(buffer.size()))) {
        return true;
      }
      refused = refusesHandleRename(GetLastError());
      return false;
    });
    if (refused) return renamePath(path_, to);
    return viaHandle;
  }();
  Status closed = close();
  if (!moved) return moved;
  return closed;
}

Result<std::string> executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Error("GetModuleFileName: " + windowsMessage(GetLastError()));
    if (n < buffer.size()) {
      buffer.resize(n);
      return narrow(buffer);
    }
    if (buffer.size() >= 32768)
      return Error("GetModuleFileName: " + windowsMessage(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::string> resolveLinks(const std::string& path) {
  auto wide = widePath(path);
  if (!wide) return sysError("resolve", path, kBadName);
  const ScopedHandle h(CreateFileW(wide->c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return sysError("resolve", path, GetLastError());
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED);
  }
  const DWORD code = GetLastError();
  if (n == 0 || n >= buffer.size()) return sysError("resolve", path, code);
  buffer.resize(n);
  std::string out = narrow(buffer);
  // The system answers in its long form: \\?\C:\... or \\?\UNC\server\share\...
  if (startsWith(out, "\\\\?\\UNC\\")) return "\\\\" + out.substr(8);
  if (startsWith(out, "\\\\?\\")) return out.substr(4);
  return out;
}

std::string getEnv(const char* name) {
  std::wstring wideName = widen(name);
  DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

}  // namespace tv
