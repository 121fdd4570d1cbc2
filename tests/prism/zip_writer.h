// A small ZIP writer for tests: stored and deflated entries, ZIP64 records,
// and the faults a reader must catch (a wrong CRC-32, a false size), so the
// tests make every archive they need instead of shipping binary files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv::test {

struct ZipItem {
  std::string name;  // a name ending in "/" is a folder entry
  std::string data;
  bool deflate = true;
  std::optional<uint32_t> declaredCRC;   // declared instead of the real CRC-32
  std::optional<uint64_t> declaredSize;  // declared instead of the real size
  std::optional<uint16_t> method;        // declared instead of 0 or 8
};

struct ZipOptions {
  // Sizes and offsets in ZIP64 extra fields, with the ZIP64 end records.
  bool zip64 = false;
  std::string comment;
};

std::string makeZip(const std::vector<ZipItem>& items, const ZipOptions& options = {});

}  // namespace tv::test
