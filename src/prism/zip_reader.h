// A ZIP reader of our own on zlib's raw inflate: the central directory
// (ZIP64 included) in archive order, and each entry's content streamed
// through the caller's buffer with its size and CRC-32 checked, so a damaged
// entry is an error and never a silently broken file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file.h"

namespace tv {

struct ZipEntry {
  std::string Name;  // as stored: "/"-separated, taken as UTF-8
  bool IsDir = false;
  uint16_t Flags = 0;
  uint16_t Method = 0;  // 0 stored, 8 deflated; others are refused when opened
  uint32_t CRC32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  uint64_t LocalHeaderOffset = 0;
};

class ZipEntryReader;

class ZipArchive {
 public:
  // Reads the central directory; an error when the file is no ZIP archive
  // or its directory is damaged.
  static Result<ZipArchive> open(const std::string& path);

  // In the order of the central directory.
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // The entry's content. The reader refers to this archive, which must
  // outlive it.
  Result<ZipEntryReader> openEntry(const ZipEntry& entry) const;

 private:
  File file_;
  uint64_t directoryOffset_ = 0;  // entries' data lies before this
  std::vector<ZipEntry> entries_;
};

class ZipEntryReader {
 public:
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
  ~ZipEntryReader();

  // Up to size bytes of the content; 0 once it has all been read and found
  // whole. More data than declared, less data, a bad CRC-32 or a broken
  // deflate stream are errors.
  Result<size_t> read(char* buffer, size_t size);

 private:
  friend class ZipArchive;
  struct State;
  explicit ZipEntryReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tv
