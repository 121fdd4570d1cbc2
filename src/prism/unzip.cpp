#include "prism/unzip.h"

#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/safe_path.h"
#include "base/text.h"
#include "prism/zip_reader.h"

namespace tv {

namespace {

constexpr size_t kCopyBuffer = size_t{256} * 1024;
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
    const size_t got = TRY(content.read(buffer.data(), buffer.size()));
    if (got == 0) return {};
    TRY(out.writeAll(buffer.data(), got));
  }
}

}  // namespace

Status unzipTo(const std::string& archive, const std::string& dest) {
  const ZipArchive zip = TRY(ZipArchive::open(archive));

  const std::string prefix = commonTopFolder(zip.entries());
  std::vector<char> buffer(kCopyBuffer);
  std::string lastParent;  // the folder made for the previous file, to skip repeats

  for (const ZipEntry& entry : zip.entries()) {
    const std::string name = entry.Name.substr(prefix.size());
    if (name.empty()) continue;
    const std::string target = TRY(joinInside(dest, name, "плохой путь в архиве"));

    if (entry.IsDir) {
      TRY(createDirs(target));
      continue;
    }
    const std::string parent = parentPath(target);
    if (parent != lastParent) {
      TRY(createDirs(parent));
      lastParent = parent;
    }

    ZipEntryReader content = TRY(zip.openEntry(entry));
    File out = TRY_WRAP(File::open(target, File::Mode::ReadWriteTrunc, kUnpackedFilePerm),
                        format("%s (Prism запущен?)", name.c_str()));

    Status copied = copyEntry(content, out, buffer);
    Status closed = out.close();
    if (!copied) return copied;
    if (!closed) return closed;
  }
  return {};
}

}  // namespace tv
