/*
 * Reads ZIP archives with zlib, including the ZIP64 form. ZipArchive::open finds the end record at
 * the tail of the file, loads the whole central directory into memory and turns it into entries.
 * openEntry then checks one entry against its local header and sets up a reader, whose read calls
 * deliver the data piece by piece. Sizes and CRC-32 come from the directory and are checked as the
 * data passes, so an entry is proven whole only once its end has been reached without an error.
 */
#include "prism/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/text.h"

namespace tv {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;

constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentSize = 0xffff;
constexpr uint16_t kZip64ExtraId = 0x0001;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagEncrypted = 0x0001;

constexpr size_t kInputChunk = size_t{64} * 1024;

// The bytes are combined one by one, so neither the host's byte order nor the alignment of p
// matters.
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const unsigned char* p) {
  return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

Error notZip(const std::string& path) {
  return Error(format("%s: файл не является архивом ZIP", path.c_str()));
}
Error damagedDirectory(const std::string& path) {
  return Error(format("%s: оглавление архива ZIP повреждено", path.c_str()));
}
Error damagedEntry(const std::string& name, const char* what) {
  return Error(format("%s: запись архива повреждена (%s)", name.c_str(), what));
}

// Folders are named with a trailing "/"; some tools mark them only by the
// folder attribute of the system that made the archive.
bool isFolder(const std::string& name, uint16_t madeBy, uint32_t externalAttrs) {
  if (!name.empty() && name.back() == '/') return true;
  // The high byte names the system, which decides how the attributes are read. For Unix the file
  // mode is in the upper 16 bits: 0x41ED0000 gives octal 040755, whose type bits 040000 mean a
  // folder.
  switch (madeBy >> 8) {
    case 0:   // MS-DOS and FAT
    case 11:  // NTFS
    case 14:  // VFAT
      return (externalAttrs & 0x10) != 0;
    case 3:  // Unix
      return ((externalAttrs >> 16) & 0170000) == 0040000;
    default:
      return false;
  }
}

struct DirectoryLocation {
  uint64_t entries = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t end = 0;  // where the directory must end: the next record's start
};

// Locates the central directory and proves that it lies inside the file, so that open can allocate
// and read dir.size bytes without a check of its own.
Result<DirectoryLocation> findDirectory(const File& file, uint64_t fileSize) {
  const std::string& path = file.path();
  if (fileSize < kEndSize) return notZip(path);
  // The end record has 22 fixed bytes and a comment of up to 65535, so it must start within the
  // last 65557 bytes.
  const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndSize + kMaxCommentSize);
  const uint64_t tailStart = fileSize - tailSize;
  std::vector<unsigned char> tail(tailSize);
  TRY(file.readAt(tailStart, tail.data(), tail.size()));

  // The end record is the last signature whose comment fits in the file.
  std::optional<size_t> at;
  // The search runs backwards from the last position where the fixed part fits. With a tail of 100
  // bytes i starts at 78, since 78 + 22 = 100. The size test above keeps the start value from
  // wrapping.
  for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (le32(&tail[i]) != kEndSignature) continue;
    if (i + kEndSize + le16(&tail[i + 20]) <= tail.size()) {
      at = i;
      break;
    }
  }
  if (!at) return notZip(path);
  const unsigned char* end = &tail[*at];
  const uint64_t endOffset = tailStart + *at;
  // Nonzero disk numbers mean that the archive is split over several volumes.
  if (le16(end + 4) != 0 || le16(end + 6) != 0) {
    return Error(format("%s: многотомные архивы ZIP не поддерживаются", path.c_str()));
  }
  DirectoryLocation dir;
  dir.entries = le16(end + 10);
  dir.size = le32(end + 12);
  dir.offset = le32(end + 16);
  dir.end = endOffset;

  // A field of all ones says that the real value did not fit and stands in the ZIP64 record.
  const bool needs64 = dir.entries == 0xffff || dir.size == 0xffffffff || dir.offset == 0xffffffff;
  // The ZIP64 locator, if there is one, takes the 20 bytes just before the end record. It is used
  // even when no field is all ones; it is required when one is.
  if (endOffset >= kZip64LocatorSize) {
    unsigned char locator[kZip64LocatorSize];
    TRY(file.readAt(endOffset - kZip64LocatorSize, locator, sizeof locator));
    if (le32(locator) == kZip64LocatorSignature) {
      const uint64_t recordOffset = le64(locator + 8);
      // The first test keeps the subtraction in the second from wrapping. Together they demand
      // room for a 56-byte record between recordOffset and the locator.
      if (recordOffset > endOffset - kZip64LocatorSize ||
          endOffset - kZip64LocatorSize - recordOffset < kZip64EndSize) {
        return damagedDirectory(path);
      }
      unsigned char record[kZip64EndSize];
      TRY(file.readAt(recordOffset, record, sizeof record));
      if (le32(record) != kZip64EndSignature) return damagedDirectory(path);
      dir.entries = le64(record + 32);
      dir.size = le64(record + 40);
      dir.offset = le64(record + 48);
      dir.end = recordOffset;
    } else if (needs64) {
      return damagedDirectory(path);
    }
  } else if (needs64) {
    return damagedDirectory(path);
  }
  // The size is compared with the space left rather than added to the offset, because a sum of two
  // 64-bit values from the file could overflow.
  if (dir.offset > dir.end || dir.size > dir.end - dir.offset) return damagedDirectory(path);
  // Every directory record takes at least its fixed part.
  if (dir.entries > dir.size / kDirectoryHeaderSize) return damagedDirectory(path);
  return dir;
}

// Fills in the 64-bit values that the fixed record marks with all ones.
bool applyZip64Extra(const unsigned char* extra, size_t size, ZipEntry& entry,
                     bool needUncompressed, bool needCompressed, bool needOffset) {
  // Walks the extra blocks, each with a 2-byte id and a 2-byte length, until the ZIP64 block is
  // found.
  size_t pos = 0;
  while (pos + 4 <= size) {
    const uint16_t id = le16(extra + pos);
    const uint16_t length = le16(extra + pos + 2);
    pos += 4;
    if (pos + length > size) return false;
    if (id == kZip64ExtraId) {
      const unsigned char* field = extra + pos;
      size_t left = length;
      auto take = [&](uint64_t& value) {
        if (left < 8) return false;
        value = le64(field);
        field += 8;
        left -= 8;
        return true;
      };
      // The block holds values only for the marked fields, in this fixed order. If just the offset
      // is marked, its first 8 bytes are the offset; taking the fields in another order would mix
      // them up.
      if (needUncompressed && !take(entry.UncompressedSize)) return false;
      if (needCompressed && !take(entry.CompressedSize)) return false;
      if (needOffset && !take(entry.LocalHeaderOffset)) return false;
      return true;
    }
    pos += length;
  }
  // Without a ZIP64 block the entry is acceptable only if nothing had to be filled in.
  return !(needUncompressed || needCompressed || needOffset);
}

}  // namespace

Result<ZipArchive> ZipArchive::open(const std::string& path) {
  File file = TRY(File::open(path, File::Mode::Read));
  const uint64_t size = TRY(file.size());
  const DirectoryLocation dir = TRY(findDirectory(file, size));

  std::vector<unsigned char> records(dir.size);
  if (!records.empty()) TRY(file.readAt(dir.offset, records.data(), records.size()));

  ZipArchive archive;
  // The count is bounded by findDirectory, at most one entry for 46 directory bytes, so a false
  // count cannot ask for a huge reservation.
  archive.entries_.reserve(dir.entries);
  size_t pos = 0;
  for (uint64_t i = 0; i < dir.entries; ++i) {
    // pos never passes the end of records, because the length test below covers the whole record
    // before pos advances. The subtraction therefore cannot wrap.
    if (records.size() - pos < kDirectoryHeaderSize) return damagedDirectory(path);
    const unsigned char* h = &records[pos];
    if (le32(h) != kDirectorySignature) return damagedDirectory(path);
    const size_t nameLength = le16(h + 28);
    const size_t extraLength = le16(h + 30);
    const size_t commentLength = le16(h + 32);
    if (records.size() - pos - kDirectoryHeaderSize < nameLength + extraLength + commentLength) {
      return damagedDirectory(path);
    }
    ZipEntry entry;
    entry.Flags = le16(h + 8);
    entry.Method = le16(h + 10);
    entry.CRC32 = le32(h + 16);
    entry.CompressedSize = le32(h + 20);
    entry.UncompressedSize = le32(h + 24);
    entry.LocalHeaderOffset = le32(h + 42);
    entry.Name.assign(reinterpret_cast<const char*>(h + kDirectoryHeaderSize), nameLength);
    // The marks are noted before applyZip64Extra, which overwrites the fields they are read from.
    const bool uncompressed64 = entry.UncompressedSize == 0xffffffff;
    const bool compressed64 = entry.CompressedSize == 0xffffffff;
    const bool offset64 = entry.LocalHeaderOffset == 0xffffffff;
    if ((uncompressed64 || compressed64 || offset64) &&
        !applyZip64Extra(h + kDirectoryHeaderSize + nameLength, extraLength, entry, uncompressed64,
                         compressed64, offset64)) {
      return damagedDirectory(path);
    }
    entry.IsDir = isFolder(entry.Name, le16(h + 4), le32(h + 38));
    // Local headers come before the directory. openEntry relies on this when it subtracts the
    // header's offset from directoryOffset_.
    if (entry.LocalHeaderOffset >= dir.offset) return damagedDirectory(path);
    archive.entries_.push_back(std::move(entry));
    pos += kDirectoryHeaderSize + nameLength + extraLength + commentLength;
  }
  archive.file_ = std::move(file);
  archive.directoryOffset_ = dir.offset;
  return archive;
}

// The progress of one entry's reading. inputOffset and inputLeft follow the compressed bytes in
// the file, produced and crc the bytes handed out; wantSize and wantCRC are what these must come
// to.
struct ZipEntryReader::State {
  const File* file = nullptr;
  std::string name;
  uint16_t method = 0;
  uint32_t wantCRC = 0;
  uint64_t wantSize = 0;

  uint64_t inputOffset = 0;  // next compressed byte to read from the file
  uint64_t inputLeft = 0;    // compressed bytes not read from the file yet
  uint64_t produced = 0;
  uLong crc = crc32(0, nullptr, 0);
  bool finished = false;

  bool inflating = false;
  z_stream stream{};  // never moved once initialised: zlib keeps its address
  std::vector<unsigned char> input;

  // inflating is set only after inflateInit2 succeeds, so inflateEnd is not called on a stream
  // that was never set up.
  ~State() {
    if (inflating) inflateEnd(&stream);
  }

  // Counts a piece of output towards the size and the checksum. The test comes before the
  // addition, so produced never exceeds wantSize and the subtraction cannot wrap.
  Status account(const char* data, size_t size) {
    if (size > wantSize - produced) {
      return damagedEntry(name, "данных больше, чем заявлено");
    }
    produced += size;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
    return {};
  }

  Status verifyEnd() {
    // Set before the checks, so a mismatch is reported once and later reads return 0 as at a
    // normal end. The caller must stop at the first error.
    finished = true;
    if (produced != wantSize) return damagedEntry(name, "данные обрываются");
    if (crc != wantCRC) return damagedEntry(name, "не совпала контрольная сумма CRC-32");
    return {};
  }

  Result<size_t> readStored(char* out, size_t size) {
    // Reached on the first read of an empty entry, whose checksum is still verified.
    if (inputLeft == 0) {
      TRY(verifyEnd());
      return size_t{0};
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, inputLeft));
    TRY(file->readAt(inputOffset, out, n));
    inputOffset += n;
    inputLeft -= n;
    TRY(account(out, n));
    // Verified together with the last bytes, so a bad checksum fails this read instead of waiting
    // for another call.
    if (inputLeft == 0) TRY(verifyEnd());
    return n;
  }

  // Loops because inflate can consume input without giving output, and returning 0 then would look
  // like the end of the entry.
  Result<size_t> readDeflated(char* out, size_t size) {
    while (true) {
      // New input is read only once zlib has used up the old, since the buffer is overwritten from
      // its start.
      if (stream.avail_in == 0 && inputLeft > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(input.size(), inputLeft));
        TRY(file->readAt(inputOffset, input.data(), n));
        inputOffset += n;
        inputLeft -= n;
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(n);
      }
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = static_cast<uInt>(size);
      const int ret = inflate(&stream, Z_NO_FLUSH);
      const size_t got = size - stream.avail_out;
      // Z_BUF_ERROR only means that no progress was possible this time; the checks below tell
      // whether more input can follow. Other codes, a request for a preset dictionary included,
      // end the reading.
      if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
        return damagedEntry(name, "ошибка в сжатых данных");
      }
      if (got > 0) TRY(account(out, got));
      if (ret == Z_STREAM_END) {
        TRY(verifyEnd());
        return got;
      }
      if (got > 0) return got;
      // No output and nothing left to feed: the stream was cut short.
      if (stream.avail_in == 0 && inputLeft == 0) {
        return damagedEntry(name, "данные обрываются");
      }
    }
  }
};

ZipEntryReader::ZipEntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;
ZipEntryReader::~ZipEntryReader() = default;

Result<size_t> ZipEntryReader::read(char* buffer, size_t size) {
  State& s = *state_;
  if (s.finished || size == 0) return size_t{0};
  // zlib counts in uInt, so the size is capped at 1 GiB to keep the casts from cutting it. A
  // shorter read is allowed; the caller goes on until 0.
  size = std::min<size_t>(size, size_t{1} << 30);
  if (s.method == kMethodStored) return s.readStored(buffer, size);
  return s.readDeflated(buffer, size);
}

Result<ZipEntryReader> ZipArchive::openEntry(const ZipEntry& entry) const {
  if ((entry.Flags & kFlagEncrypted) != 0) {
    return Error(format("%s: зашифрованные записи архива не поддерживаются", entry.Name.c_str()));
  }
  if (entry.Method != kMethodStored && entry.Method != kMethodDeflated) {
    return Error(format("%s: неподдерживаемый способ сжатия %u", entry.Name.c_str(),
                        static_cast<unsigned>(entry.Method)));
  }
  // Stored data is copied unchanged, so its two sizes must agree.
  if (entry.Method == kMethodStored && entry.CompressedSize != entry.UncompressedSize) {
    return damagedEntry(entry.Name, "размеры не совпадают");
  }
  if (directoryOffset_ - entry.LocalHeaderOffset < kLocalHeaderSize) {
    return damagedEntry(entry.Name, "нет заголовка");
  }
  unsigned char header[kLocalHeaderSize];
  TRY(file_.readAt(entry.LocalHeaderOffset, header, sizeof header));
  if (le32(header) != kLocalSignature) return damagedEntry(entry.Name, "нет заголовка");
  // The name and extra lengths are taken from the local header, as they may differ from the
  // directory's. A header at 100 with a name of 8 and an extra of 4 puts the data at 100 + 30 + 8
  // + 4 = 142.
  const uint64_t dataOffset =
      entry.LocalHeaderOffset + kLocalHeaderSize + le16(header + 26) + le16(header + 28);
  if (dataOffset > directoryOffset_ || entry.CompressedSize > directoryOffset_ - dataOffset) {
    return damagedEntry(entry.Name, "данные выходят за пределы архива");
  }

  auto state = std::make_unique<ZipEntryReader::State>();
  // The reader borrows the archive's file, so the ZipArchive must outlive it and stay where it is
  // meanwhile.
  state->file = &file_;
  state->name = entry.Name;
  state->method = entry.Method;
  state->wantCRC = entry.CRC32;
  state->wantSize = entry.UncompressedSize;
  state->inputOffset = dataOffset;
  state->inputLeft = entry.CompressedSize;
  if (entry.Method == kMethodDeflated) {
    state->input.resize(kInputChunk);
    // Negative window bits select raw deflate data, as ZIP stores it, without zlib's header and
    // trailer.
    if (inflateInit2(&state->stream, -MAX_WBITS) != Z_OK) {
      return Error(format("%s: не удалось начать распаковку", entry.Name.c_str()));
    }
    state->inflating = true;
  }
  return ZipEntryReader(std::move(state));
}

}  // namespace tv
