// Task-level file operations on UTF-8 paths. On Windows every call goes
// through the wide API in the long \\?\ form, so profile paths like
// C:\Users\Иван and paths longer than 260 characters work.
// Errors read "<operation> <path>: <the system's reason>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#ifdef _WIN32
#include "base/scoped_handle_win.h"
#endif

namespace tv {

struct FileInfo {
  bool isDir = false;
  int64_t size = 0;
  int64_t mtime = 0;  // whole seconds since the Unix epoch, fraction dropped
};

// Status of a path, links followed; an error when it is missing or unreadable.
Result<FileInfo> statPath(const std::string& path);
bool pathExists(const std::string& path);

// Creates the folder and its missing parents (0755); an existing folder is fine.
Status createDirs(const std::string& path);

// The whole file, however large: for files whose size the caller bounds
// itself. A file of the launcher's own is read with readFileUpTo.
Result<std::string> readFile(const std::string& path);
// The file's text when it holds at most cap bytes; a larger one is the error
// "read <path>: больше <cap> байт", found from its size before anything is
// read, and never more than cap + 1 bytes of it are read (it may grow
// meanwhile). So a damaged or runaway file costs no more memory than a full
// one of its kind.
Result<std::string> readFileUpTo(const std::string& path, int64_t cap);
// Writes in place: created or truncated (perm where the platform has them).
Status writeFile(const std::string& path, std::string_view data, int perm = 0644);
// Cached leaves the new text to the system's cache instead of flushing it
// first: a reader still finds the old file or the new one, and only a power
// cut soon after can leave the new name with its text unwritten. For a file
// whose loss costs only work, where a flush would wait for every other file
// written lately (on some file systems it does).
enum class Durability { Flushed, Cached };
// Writes path + ".tmp", flushes it to disk, then renames it over path, so a
// reader finds the old file or the new one, never a half-written one.
Status writeFileAtomic(const std::string& path, std::string_view data, int perm = 0644,
                       Durability durability = Durability::Flushed);
// The same with the text given in parts, for a text too large to hold whole:
// fill passes each part to the writer in order. A failure of fill or of a
// write leaves the old file as it was and is what this returns.
using FilePartWriter = std::function<Status(std::string_view part)>;
Status writeFileAtomicInParts(const std::string& path,
                              const std::function<Status(const FilePartWriter&)>& fill,
                              int perm = 0644, Durability durability = Durability::Flushed);

// Moves from over to, replacing to (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
// Renaming and removing wait about 5 s for a file that another program holds
// (a sharing or lock violation, access denied); when it stays held, the
// error's kind is ErrorKind::FileBusy.
Status renamePath(const std::string& from, const std::string& to);
// What removePath did: a missing path is no failure, but the caller may
// need to tell it apart (a count of removed files).
enum class Removal { Removed, NothingThere };
// Removes a file or an empty folder.
Result<Removal> removePath(const std::string& path);

// The names in a folder, "." and ".." left out, in no particular order.
Result<std::vector<std::string>> listFolder(const std::string& path);

// An open file, closed by its destructor.
class File {
 public:
  enum class Mode {
    Read,                  // existing file (not a folder), read only
    ReadWriteTrunc,        // created or truncated, read and write
    ReadWriteKeep,         // created when missing, kept when present, read and write from the start
    ReadWriteTruncToMove,  // as ReadWriteTrunc, and moveTo may rename it through this handle
  };
  static Result<File> open(const std::string& path, Mode mode, int perm = 0644);

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Bytes read; 0 at the end.
  Result<size_t> read(char* buffer, size_t size);
  // Exactly size bytes from offset, leaving the sequential position alone
  // (pread / an OVERLAPPED offset, the position put back afterwards);
  // running past the end is an error.
  Status readAt(uint64_t offset, void* buffer, size_t size) const;
  Result<uint64_t> size() const;
  Status writeAll(const char* data, size_t size);
  // Flushes the file's data to the disk (FlushFileBuffers / fsync).
  Status sync();
  Status close();
  // Moves the file over `to` as renamePath does (its waits, its errors) and
  // closes it, also when the move fails. On Windows a file opened with
  // ReadWriteTruncToMove is renamed through its handle, which saves opening
  // it again by its path; elsewhere it is closed first, and a failed close
  // leaves it where it was.
  Status moveTo(const std::string& to);
  bool isOpen() const;
  const std::string& path() const { return path_; }

 private:
#ifdef _WIN32
  ScopedHandle handle_;
  bool movable_ = false;  // opened with the right to be renamed through the handle
#else
  int fd_ = -1;
#endif
  std::string path_;
};

// The running executable's full path (links not resolved).
Result<std::string> executablePath();
// The path with symbolic links resolved.
Result<std::string> resolveLinks(const std::string& path);

// An environment variable; empty when unset.
std::string getEnv(const char* name);

}  // namespace tv
