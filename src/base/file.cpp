// File operations that are the same on every platform, built on File.
#include "base/file.h"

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
  Status written = [&]() -> Status {
    File file = TRY(File::open(tmp, File::Mode::ReadWriteTrunc, perm));
    TRY(fill([&](std::string_view part) { return file.writeAll(part.data(), part.size()); }));
    if (durability == Durability::Flushed) TRY(file.sync());
    return file.close();
  }();
  if (written) written = renamePath(tmp, path);
  if (!written) (void)removePath(tmp);
  return written;
}

}  // namespace tv
