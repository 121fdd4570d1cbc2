/*
 * Opens a file on POSIX systems and reads it with pread, which takes its own offset and leaves the
 * descriptor's position alone, so reads may come in any order. One object owns the descriptor at a
 * time, and -1 marks an object that owns none.
 */
#include "prism/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/text.h"

namespace tv {

namespace {

Error systemError(const char* operation, const std::string& path, int code) {
  return Error(format("%s %s: %s", operation, path.c_str(), std::strerror(code)));
}

}  // namespace

Result<ArchiveFile> ArchiveFile::open(const std::string& path) {
  ArchiveFile file;
  file.path_ = path;
  file.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // From here on the local object owns the descriptor, so each early return below closes it.
  if (file.fd_ < 0) return systemError("open", path, errno);
  struct stat st {};
  if (::fstat(file.fd_, &st) != 0) return systemError("stat", path, errno);
  // Opening a directory read-only succeeds on POSIX, so it is turned away here.
  if (S_ISDIR(st.st_mode)) return systemError("open", path, EISDIR);
  file.size_ = static_cast<uint64_t>(st.st_size);
  return file;
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
  if (this != &other) {
    closeHandle();
    fd_ = other.fd_;
    size_ = other.size_;
    path_ = std::move(other.path_);
    // Without this both destructors would close the same descriptor number.
    other.fd_ = -1;
  }
  return *this;
}

ArchiveFile::~ArchiveFile() { closeHandle(); }

void ArchiveFile::closeHandle() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status ArchiveFile::readAt(uint64_t offset, void* buffer, size_t size) const {
  auto* out = static_cast<char*>(buffer);
  // pread may return less than asked: 4 bytes of 10 leave 6 to read at offset + 4.
  while (size > 0) {
    ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path_, errno);
    }
    if (n == 0) return Error(format("read %s: неожиданный конец файла", path_.c_str()));
    out += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return {};
}

}  // namespace tv
