#include "net/download.h"

#include "base/file.h"
#include "base/path.h"
#include "net/hash.h"
#include "net/http.h"

namespace tv {
namespace {

constexpr size_t kChunk = 65536;

// Writes every chunk of the body to the open partial file and the hasher,
// then tells onBytes; the first error ends the copy.
Status copyBody(HttpBody& body, File& part, Hasher& hasher, const OnBytes& onBytes, DiskRoom& room) {
  std::string buffer(kChunk, '\0');
  uint64_t written = 0;
  for (;;) {
    auto n = body.read(buffer.data(), buffer.size());
    if (!n) return n.error();
    if (*n == 0) return {};
    if (Status s = part.writeAll(buffer.data(), *n); !s) return s;
    written += *n;
    if (Status s = room.keep(written); !s) return s;
    hasher.update(buffer.data(), *n);
    if (onBytes) onBytes(static_cast<int64_t>(*n));
  }
}

void discard(const std::string& part) { (void)removePath(part); }

}  // namespace

Status downloadVerified(const ContextPtr& ctx, const std::string& url, const std::string& dest,
                        std::string_view hashName, const OnBytes& onBytes, std::string_view want,
                        uint64_t reserve) {
  auto hasher = newHasher(hashName);
  if (!hasher) return hasher.error();

  auto response = httpGet(ctx, url);
  if (!response) return response.error();

  const std::string partPath = dest + ".part";
  DiskRoom room(parentPath(dest), reserve);
  if (Status fits = room.admit(response->announced); !fits) return fits;
  auto part = File::open(partPath, File::Mode::ReadWriteTrunc, 0666);
  if (!part) return part.error();

  Status copied = copyBody(*response->body, *part, **hasher, onBytes, room);
  response->body.reset();
  Status closed = part->close();
  if (!copied) {
    discard(partPath);
    return room.explain(copied.error());
  }
  if (!closed) {
    discard(partPath);
    return room.explain(closed.error());
  }

  if (!digestMatches((*hasher)->hexDigest(), want)) {
    discard(partPath);
    return Error("файл повреждён при скачивании (хеш не совпал)");
  }
  if (Status moved = renamePath(partPath, dest); !moved) {
    discard(partPath);
    return moved.error().wrap("не удалось заменить файл (игра запущена?)");
  }
  return {};
}

}  // namespace tv
