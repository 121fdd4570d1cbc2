#include "zip_writer.h"

#include <zlib.h>

#include <cstdlib>

namespace tv::test {

namespace {

void put16(std::string& out, uint64_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, uint64_t v) {
  put16(out, v & 0xffff);
  put16(out, (v >> 16) & 0xffff);
}
void put64(std::string& out, uint64_t v) {
  put32(out, v & 0xffffffff);
  put32(out, v >> 32);
}

std::string rawDeflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string makeZip(const std::vector<ZipItem>& items, const ZipOptions& options) {
  std::string body, directory;
  for (const ZipItem& item : items) {
    const bool folder = !item.name.empty() && item.name.back() == '/';
    const bool deflated = item.deflate && !folder;
    const std::string stored = deflated ? rawDeflate(item.data) : item.data;
    const uint16_t method = item.method.value_or(deflated ? 8 : 0);
    const uint32_t crc = item.declaredCRC.value_or(static_cast<uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size()))));
    const uint64_t size = item.declaredSize.value_or(item.data.size());
    const uint64_t compressed =
        deflated ? stored.size() : item.declaredSize.value_or(stored.size());
    const uint64_t offset = body.size();

    // A local header's ZIP64 field holds the two sizes; the directory's the offset too.
    std::string localExtra, zip64Extra;
    if (options.zip64) {
      put16(localExtra, 0x0001);
      put16(localExtra, 16);
      put64(localExtra, size);
      put64(localExtra, compressed);
      put16(zip64Extra, 0x0001);
      put16(zip64Extra, 24);
      put64(zip64Extra, size);
      put64(zip64Extra, compressed);
      put64(zip64Extra, offset);
    }
    const uint64_t mark = 0xffffffff;

    put32(body, 0x04034b50);
    put16(body, options.zip64 ? 45 : 20);
    put16(body, 0x0800);  // names in UTF-8
    put16(body, method);
    put16(body, 0);
    put16(body, 0x21);
    put32(body, crc);
    put32(body, options.zip64 ? mark : compressed);
    put32(body, options.zip64 ? mark : size);
    put16(body, item.name.size());
    put16(body, localExtra.size());
    body += item.name;
    body += localExtra;
    body += stored;

    put32(directory, 0x02014b50);
    put16(directory, (3 << 8) | 45);  // made on Unix
    put16(directory, options.zip64 ? 45 : 20);
    put16(directory, 0x0800);
    put16(directory, method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, options.zip64 ? mark : compressed);
    put32(directory, options.zip64 ? mark : size);
    put16(directory, item.name.size());
    put16(directory, zip64Extra.size());
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, (folder ? 0040755u : 0100644u) << 16);
    put32(directory, options.zip64 ? mark : offset);
    directory += item.name;
    directory += zip64Extra;
  }

  std::string out = body + directory;
  const uint64_t directoryOffset = body.size();
  if (options.zip64) {
    const uint64_t recordOffset = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, items.size());
    put64(out, items.size());
    put64(out, directory.size());
    put64(out, directoryOffset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, recordOffset);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, options.zip64 ? 0xffff : items.size());
  put16(out, options.zip64 ? 0xffff : items.size());
  put32(out, options.zip64 ? 0xffffffff : directory.size());
  put32(out, options.zip64 ? 0xffffffff : directoryOffset);
  put16(out, options.comment.size());
  out += options.comment;
  return out;
}

}  // namespace tv::test
