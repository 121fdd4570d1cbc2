/*
 * Carries out path and file operations through POSIX system calls. Failed calls become an Error
 * through sysError, which sorts the errno code into busy, disk full or other, so each code is read
 * before another call can overwrite it. Renaming and removing loop while the code says busy and
 * waitBeforeBusyRetry agrees. A File from open owns one descriptor, used by its reads and writes
 * until close, moveTo or the destructor gives it up; fd_ below zero means closed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/busy_wait.h"
#include "base/file.h"
#include "base/path.h"

namespace tv {

namespace {

// A file in use elsewhere: a running program's text, a busy mount point.
bool isBusy(int code) { return code == EBUSY || code == ETXTBSY; }

bool isDiskFull(int code) { return code == ENOSPC || code == EDQUOT; }

Error sysError(const char* op, const std::string& path, int code) {
  const ErrorKind kind = isBusy(code)       ? ErrorKind::FileBusy
                         : isDiskFull(code) ? ErrorKind::DiskFull
                                            : ErrorKind::Other;
  return Error(std::string(op) + " " + path + ": " + std::strerror(code), kind);
}

}  // namespace

Result<FileInfo> statPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return sysError("stat", path, errno);
  FileInfo info;
  info.isDir = S_ISDIR(st.st_mode);
  info.size = static_cast<int64_t>(st.st_size);
  info.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
  return info;
}

// Follows links, so a link whose target is gone counts as absent, as does a path that stat may not
// reach.
bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Status createDirs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return sysError("mkdir", path, ENOTDIR);
  }
  std::string parent = parentPath(path);
  // The recursion ends at a folder that exists, or where the parent is the path itself, "." or
  // "/".
  if (parent != path && parent != "." && parent != "/") {
    TRY(createDirs(parent));
  }
  if (::mkdir(path.c_str(), 0755) != 0) {
    int code = errno;
    // Another process may have made the folder since the first stat, which is success too. The
    // code was saved because this stat can change errno.
    if (code == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return sysError("mkdir", path, code);
  }
  return {};
}

Status renamePath(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    int code = errno;
    if (isBusy(code) && waitBeforeBusyRetry(attempt)) continue;
    return sysError("rename", std::string(from).append(" ").append(to), code);
  }
}

namespace {

// One try; the system's code when it failed.
int removeOnce(const std::string& path, bool& removed) {
  removed = false;
  if (::unlink(path.c_str()) == 0) {
    removed = true;
    return 0;
  }
  int code = errno;
  // Success with removed left false, which removePath reports as NothingThere.
  if (code == ENOENT) return 0;
  // unlink refuses a folder with EISDIR on Linux and EPERM under POSIX, so rmdir gets a try.
  if (code == EISDIR || code == EPERM) {
    if (::rmdir(path.c_str()) == 0) {
      removed = true;
      return 0;
    }
    int dirCode = errno;
    // ENOTDIR shows that the path was no folder, so unlink's EPERM stays the reason. For a folder
    // with entries, rmdir's ENOTEMPTY replaces EISDIR.
    if (dirCode != ENOTDIR) code = dirCode;
  }
  return code;
}

}  // namespace

Result<Removal> removePath(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    bool removed = false;
    const int code = removeOnce(path, removed);
    if (code == 0) return removed ? Removal::Removed : Removal::NothingThere;
    if (isBusy(code) && waitBeforeBusyRetry(attempt)) continue;
    return sysError("remove", path, code);
  }
}

Result<std::vector<std::string>> listFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return sysError("list", path, errno);
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Saved before closedir, which may set errno itself.
  const int code = errno;
  ::closedir(dir);
  if (code != 0) return sysError("list", path, code);
  return names;
}

Result<File> File::open(const std::string& path, Mode mode, int perm) {
  int flags = mode == Mode::Read            ? O_RDONLY
              : mode == Mode::ReadWriteKeep ? (O_RDWR | O_CREAT)
                                            : (O_RDWR | O_CREAT | O_TRUNC);
  // perm matters only when the call creates the file, and the umask still trims it. O_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, perm);
  if (fd < 0) return sysError("open", path, errno);
  struct stat st {};
  if (mode == Mode::Read && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);  // a folder opens for reading here, unlike on Windows
    return sysError("open", path, EISDIR);
  }
  File file;
  file.fd_ = fd;
  file.path_ = path;
  return file;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  // Leaves one owner, so the moved-from object's destructor closes nothing.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { (void)close(); }

// Closed first: a write that only the close reports failing keeps the file
// from going over the target. A rename by path costs no more than one by
// descriptor here.
Status File::moveTo(const std::string& to) {
  const std::string from = path_;
  TRY(close());
  return renamePath(from, to);
}

Result<size_t> File::read(char* buffer, size_t size) {
  while (true) {
    ssize_t n = ::read(fd_, buffer, size);
    // May be fewer bytes than asked for; zero for a nonzero size means end of file.
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return sysError("read", path_, errno);
  }
}

Status File::readAt(uint64_t offset, void* buffer, size_t size) const {
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    // pread leaves the file position alone, so read continues where it was. It may return less
    // than asked: with 10 bytes wanted and 6 read, the next turn asks for 4 at offset + 6.
    ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("read", path_, errno);
    }
    if (n == 0) return Error("read " + path_ + ": неожиданный конец файла");
    out += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return {};
}

Result<uint64_t> File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return sysError("stat", path_, errno);
  return static_cast<uint64_t>(st.st_size);
}

Status File::writeAll(const char* data, size_t size) {
  while (size > 0) {
    // A write may take only part of the data; the loop sends the rest.
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("write", path_, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

Status File::sync() {
  if (::fsync(fd_) != 0) return sysError("sync", path_, errno);
  return {};
}

Status File::close() {
  if (fd_ < 0) return {};
  int fd = fd_;
  // Cleared before the call, so even a failed close is not repeated on a number that may since
  // belong to another file.
  fd_ = -1;
  if (::close(fd) != 0) return sysError("close", path_, errno);
  return {};
}

bool File::isOpen() const { return fd_ >= 0; }

Result<std::string> executablePath() {
  char buffer[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n < 0) return sysError("readlink", "/proc/self/exe", errno);
  // readlink adds no terminating NUL, so the length comes from n.
  return std::string(buffer, static_cast<size_t>(n));
}

Result<std::string> resolveLinks(const std::string& path) {
  // Given null, realpath allocates the result, which must be freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return sysError("realpath", path, errno);
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::string getEnv(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one look the same to the caller.
  return value ? value : "";
}

}  // namespace tv
