// File operations that are the same on every platform, built on File.
#include "base/file.h"

#include <algorithm>

#include "base/text.h"

namespace tv {

Result<std::string> readFile(const std::string& path) {
  File file = TRY(File::open(path, File::Mode::Read));
  std::string data;
  char buffer[65536];
  while (true) {
    const size_t n = TRY(file.read(buffer, sizeof buffer));
    if (n == 0) break;
    data.append(buffer, n);
  }
  return data;
}

Result<std::string> readFileUpTo(const std::string& path, int64_t cap) {
  // A zero or negative cap becomes 0, so only an empty file passes.
  const uint64_t limit = cap > 0 ? static_cast<uint64_t>(cap) : 0;
  auto tooLarge = [&] {
    return Error(format("read %s: больше %lld байт", path.c_str(), static_cast<long long>(limit)));
  };
  File file = TRY(File::open(path, File::Mode::Read));
  std::string data;
  // The size only allows an early refusal and a single allocation; when it can't be learned, the
  // loop below still enforces the cap.
  if (Result<uint64_t> size = file.size()) {
    if (*size > limit) return tooLarge();
    data.reserve(static_cast<size_t>(*size));
  }
  char buffer[65536];
  while (data.size() <= limit) {
    // Reads up to one byte past the cap: with a cap of 10, an 11th byte ends the loop and gives
    // the error. The loop condition keeps this at least 1, so a read of 0 means the end of the
    // file.
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(sizeof buffer, limit + 1 - data.size()));
    const size_t n = TRY(file.read(buffer, want));
    if (n == 0) return data;
    data.append(buffer, n);
  }
  return tooLarge();
}

Status writeFile(const std::string& path, std::string_view data, int perm) {
  File file = TRY(File::open(path, File::Mode::ReadWriteTrunc, perm));
  TRY(file.writeAll(data.data(), data.size()));
  return file.close();
}

Status writeFileAtomic(const std::string& path, std::string_view data, int perm,
                       Durability durability) {
  return writeFileAtomicInParts(
      path, [&](const FilePartWriter& write) { return write(data); }, perm, durability);
}

Status writeFileAtomicInParts(const std::string& path,
                              const std::function<Status(const FilePartWriter&)>& fill, int perm,
                              Durability durability) {
  const std::string tmp = path + ".tmp";
  // The lambda catches the early returns of TRY, so a failure lands in written and reaches the
  // cleanup below. Its file is closed by then, before the rename or removal.
  Status written = [&]() -> Status {
    File file = TRY(File::open(tmp, File::Mode::ReadWriteTrunc, perm));
    TRY(fill([&](std::string_view part) { return file.writeAll(part.data(), part.size()); }));
    if (durability == Durability::Flushed) TRY(file.sync());
    return file.close();
  }();
  if (written) written = renamePath(tmp, path);
  // The removal's own result is dropped so that the caller gets the first error.
  if (!written) (void)removePath(tmp);
  return written;
}

}  // namespace tv
