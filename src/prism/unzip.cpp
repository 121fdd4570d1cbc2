#include "prism/unzip.h"

#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/safe_path.h"
#include "base/text.h"
#include "prism/zip_reader.h"

namespace tv {

namespace {

constexpr size_t kCopyBuffer = 256 * 1024;
// Permission bits of unpacked files where the platform has them; the
// archive's own bits are not applied.
constexpr int kUnpackedFilePerm = 0666;

// The top folder shared by every entry, with its "/", or empty.
std::string commonTopFolder(const std::vector<ZipEntry>& entries) {
  if (entries.empty()) return {};
  const std::string& first = entries.front().Name;
  std::string prefix = first.substr(0, first.find('/')) + "/";
  for (const ZipEntry& entry : entries) {
    if (!startsWith(entry.Name, prefix)) return {};
  }
  return prefix;
}

Status copyEntry(ZipEntryReader& content, File& out, std::vector<char>& buffer) {
  while (true) {
    auto got = content.read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) return {};
    if (auto st = out.writeAll(buffer.data(), *got); !st) return st;
  }
}

}  // namespace

Status unzipTo(const std::string& archive, const std::string& dest) {
  auto zip = ZipArchive::open(archive);
  if (!zip) return zip.error();

  const std::string prefix = commonTopFolder(zip->entries());
  std::vector<char> buffer(kCopyBuffer);
  std::string lastParent;  // the folder made for the previous file, to skip repeats

  for (const ZipEntry& entry : zip->entries()) {
    const std::string name = entry.Name.substr(prefix.size());
    if (name.empty()) continue;
    auto target = joinInside(dest, name, "плохой путь в архиве");
    if (!target) return target.error();

    if (entry.IsDir) {
      if (auto st = createDirs(*target); !st) return st;
      continue;
    }
    const std::string parent = parentPath(*target);
    if (parent != lastParent) {
      if (auto st = createDirs(parent); !st) return st;
      lastParent = parent;
    }

    auto content = zip->openEntry(entry);
    if (!content) return content.error();
    auto out = File::open(*target, File::Mode::ReadWriteTrunc, kUnpackedFilePerm);
    if (!out) return out.error().wrap(format("%s (Prism запущен?)", name.c_str()));

    Status copied = copyEntry(*content, *out, buffer);
    Status closed = out->close();
    if (!copied) return copied;
    if (!closed) return closed;
  }
  return {};
}

}  // namespace tv
