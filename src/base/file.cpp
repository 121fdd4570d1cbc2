// File operations that are the same on every platform, built on File.
#include "base/file.h"

namespace tv {

Result<std::string> readFile(const std::string& path) {
  auto file = File::open(path, File::Mode::Read);
  if (!file) return file.error();
  std::string data;
  char buffer[65536];
  while (true) {
    auto n = file->read(buffer, sizeof buffer);
    if (!n) return n.error();
    if (*n == 0) break;
    data.append(buffer, *n);
  }
  return data;
}

Status writeFile(const std::string& path, std::string_view data, int perm) {
  auto file = File::open(path, File::Mode::ReadWriteTrunc, perm);
  if (!file) return file.error();
  if (Status s = file->writeAll(data.data(), data.size()); !s) return s;
  return file->close();
}

Status writeFileAtomic(const std::string& path, std::string_view data, int perm) {
  const std::string tmp = path + ".tmp";
  Status written = [&]() -> Status {
    auto file = File::open(tmp, File::Mode::ReadWriteTrunc, perm);
    if (!file) return file.error();
    if (Status s = file->writeAll(data.data(), data.size()); !s) return s;
    if (Status s = file->sync(); !s) return s;
    return file->close();
  }();
  if (written) written = renamePath(tmp, path);
  if (!written) (void)removePath(tmp);
  return written;
}

}  // namespace tv
