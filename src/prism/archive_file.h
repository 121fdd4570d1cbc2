// A file opened for reading at given offsets, which the ZIP reader needs and
// the sequential tv::File does not offer. Closed by its destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/error.h"

namespace tv {

class ArchiveFile {
 public:
  static Result<ArchiveFile> open(const std::string& path);

  ArchiveFile() = default;
  ArchiveFile(ArchiveFile&& other) noexcept;
  ArchiveFile& operator=(ArchiveFile&& other) noexcept;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile();

  uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

  // Reads exactly size bytes at offset; running past the end is an error.
  Status readAt(uint64_t offset, void* buffer, size_t size) const;

 private:
  void closeHandle();

#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  uint64_t size_ = 0;
  std::string path_;
};

}  // namespace tv
