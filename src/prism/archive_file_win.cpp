/*
 * Opens a file through the Win32 API and reads it at explicit offsets, so no read depends on where
 * the last one ended. One object owns the handle at a time, and nullptr marks an object that owns
 * none.
 */
#include "prism/archive_file.h"

#include <windows.h>

#include "base/text.h"
#include "base/utf.h"
#include "base/win_error.h"

namespace tv {

namespace {

Error systemError(const char* operation, const std::string& path, DWORD code) {
  return Error(format("%s %s: %s", operation, path.c_str(), windowsMessage(code).c_str()));
}

}  // namespace

Result<ArchiveFile> ArchiveFile::open(const std::string& path) {
  auto wide = wideForCall(path);
  if (!wide) return Error(format("open %s: в пути есть нулевой символ", path.c_str()));
  // Others may read, rename or delete the file while it is open, but cannot open it for writing.
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not nullptr, so this must be tested
  // before the handle is stored: closeHandle skips only nullptr.
  if (handle == INVALID_HANDLE_VALUE) {
    return systemError("open", path, GetLastError());
  }
  ArchiveFile file;
  file.path_ = path;
  file.handle_ = handle;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) {
    return systemError("stat", path, GetLastError());
  }
  file.size_ = static_cast<uint64_t>(size.QuadPart);
  return file;
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : handle_(other.handle_), size_(other.size_), path_(std::move(other.path_)) {
  other.handle_ = nullptr;
}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
  if (this != &other) {
    closeHandle();
    handle_ = other.handle_;
    size_ = other.size_;
    path_ = std::move(other.path_);
    other.handle_ = nullptr;
  }
  return *this;
}

ArchiveFile::~ArchiveFile() { closeHandle(); }

void ArchiveFile::closeHandle() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

Status ArchiveFile::readAt(uint64_t offset, void* buffer, size_t size) const {
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    // ReadFile counts in a DWORD, so a larger request is split: 3 GiB takes at least three rounds
    // of up to 1 GiB.
    DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    OVERLAPPED at{};
    // The 64-bit offset goes in as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), out, chunk, &got, &at)) {
      DWORD code = GetLastError();
      // With an OVERLAPPED, a read that starts at the end fails with ERROR_HANDLE_EOF; it is
      // treated as zero bytes read, so both cases give the same error below.
      if (code != ERROR_HANDLE_EOF) return systemError("read", path_, code);
      got = 0;
    }
    if (got == 0) return Error(format("read %s: неожиданный конец файла", path_.c_str()));
    out += got;
    size -= got;
    offset += got;
  }
  return {};
}

}  // namespace tv
