#include "net/download.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/slim_lock.h"
#include "net/download_resume.h"
#include "net/hash.h"
#include "net/http.h"

namespace tv {

std::string partialPathFor(const std::string& dest) { return dest + ".part"; }

namespace {

constexpr size_t kChunk = 65536;

std::string partPathOf(const std::string& dest, const DownloadOptions& options) {
  return options.partPath.empty() ? partialPathFor(dest) : options.partPath;
}

// Read buffers of the platform's preferred size, handed back for the next
// download. Not thread_local: in the MinGW build the runtime frees a
// thread's thread_local storage before it runs their destructors, so a
// string's destructor would read its pointer from memory that another
// thread may have reused, and free garbage. The shelf is never destroyed,
// so that no download still running when the process ends meets it gone.
class ShelvedBuffer {
 public:
  ShelvedBuffer() {
    {
      std::lock_guard lock(shelf().mu);
      if (!shelf().kept.empty()) {
        block_ = std::move(shelf().kept.back());
        shelf().kept.pop_back();
      }
    }
    if (!block_) block_ = std::make_unique<char[]>(size_);
  }
  ShelvedBuffer(const ShelvedBuffer&) = delete;
  ShelvedBuffer& operator=(const ShelvedBuffer&) = delete;
  ~ShelvedBuffer() {
    std::lock_guard lock(shelf().mu);
    shelf().kept.push_back(std::move(block_));
  }

  [[nodiscard]] char* data() const { return block_.get(); }
  [[nodiscard]] size_t size() const { return size_; }

 private:
  struct Shelf {
    SlimLock mu;
    std::vector<std::unique_ptr<char[]>> kept;
  };
  static Shelf& shelf() {
    static Shelf* const one = new Shelf;
    return *one;
  }
  const size_t size_ = preferredBodyRead();  // the same for every buffer of a process
  std::unique_ptr<char[]> block_;
};

Error wrongSizeError() { return Error("файл повреждён при скачивании (размер не совпал)"); }

void discardAt(const std::string& partPath) {
  (void)removePath(partPath);
  removeResumeRecord(partPath);
}

// A partial file that a request may continue: open, and hashed up to its
// end, where the next write goes.
struct Continuation {
  File file;
  std::unique_ptr<Hasher> hasher;
  int64_t kept = 0;
  ResumeRecord record;
};

// The partial file continues when its record names this address and it
// holds some of the file but no more than all of it.
// recordPresent tells whether a record file was there, matching or not.
std::optional<Continuation> openContinuation(const std::string& partPath, const std::string& url,
                                             std::string_view hashName, bool& recordPresent) {
  auto record = loadResumeRecord(partPath, &recordPresent);
  if (!record || record->url != url) return std::nullopt;
  auto info = statPath(partPath);  // opening below would create a missing one
  if (!info || info->isDir) return std::nullopt;
  auto file = File::open(partPath, File::Mode::ReadWriteKeep, 0666);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size || *size == 0 || *size > static_cast<uint64_t>(record->size)) return std::nullopt;
  auto hasher = newHasher(hashName);
  if (!hasher) return std::nullopt;
  std::string buffer(kChunk, '\0');
  uint64_t read = 0;
  for (;;) {
    auto n = file->read(buffer.data(), buffer.size());
    if (!n) return std::nullopt;
    if (*n == 0) break;
    (*hasher)->update(buffer.data(), *n);
    read += *n;
  }
  if (read != *size) return std::nullopt;
  return Continuation{std::move(*file), std::move(*hasher), static_cast<int64_t>(read),
                      std::move(*record)};
}

// A 206 continues the partial file only when it holds exactly the rest of
// the same file.
bool continuesPartial(const HttpResponse& response, const Continuation& from) {
  if (response.status != 206) return false;
  auto range = parseContentRange(response.contentRange);
  if (!range || range->first != from.kept || range->total != from.record.size ||
      range->last != range->total - 1) {
    return false;
  }
  return response.contentLength < 0 || response.contentLength == range->last - range->first + 1;
}

void adviseRetry(const HttpResponse& response, DownloadAdvice* advice) {
  if (advice) advice->status = response.status;
  if (!advice || (response.status != 429 && response.status != 503)) return;
  advice->retryAfter = parseRetryAfter(response.retryAfter, std::chrono::system_clock::now());
}

// The response whose body goes into the partial file: the rest of the file
// (a 206 that continues `from`), or the whole file (a 200, with `from`
// dropped). Anything else that answers a range starts the file over with a
// plain request.
Result<HttpResponse> requestBody(const ContextPtr& ctx, const std::string& url,
                                 std::optional<Continuation>& from, const DownloadOptions& options,
                                 DownloadAdvice* advice) {
  HttpRequest request;
  request.scoped = options.scoped;
  if (from) {
    request.headers.push_back("Range: bytes=" + std::to_string(from->kept) + "-");
    request.headers.push_back("If-Range: " + from->record.validator);
  }
  HttpResponse response = TRY(httpSend(ctx, url, request));
  if (from && continuesPartial(response, *from)) return response;
  if (from && (response.status == 206 || response.status == 416)) {
    response.body.reset();
    from.reset();
    return requestBody(ctx, url, from, options, advice);
  }
  if (response.status == 200) {
    from.reset();
    return response;
  }
  adviseRetry(response, advice);
  response.body.reset();
  return httpStatusError(url, response.status);
}

// Writes every chunk of the body to the partial file and the hasher, then
// tells onBytes; the first error ends the copy. writeFailed tells a failure
// of the disk from one of the transfer.
Status copyBody(HttpBody& body, File& part, Hasher& hasher, const OnBytes& onBytes, DiskRoom& room,
                bool& writeFailed) {
  // A buffer kept from an earlier download, not one made and freed for
  // each of thousands of downloads: among the small entries a sync keeps
  // meanwhile, that leaves the heap in pieces.
  ShelvedBuffer buffer;
  uint64_t written = 0;
  for (;;) {
    const size_t n = TRY(body.read(buffer.data(), buffer.size()));
    if (n == 0) return {};
    if (Status s = part.writeAll(buffer.data(), n); !s) {
      writeFailed = true;
      return s;
    }
    written += n;
    if (Status s = room.keep(written); !s) {
      writeFailed = true;
      return s;
    }
    hasher.update(buffer.data(), n);
    if (onBytes) onBytes(static_cast<int64_t>(n));
  }
}

// A format that takes its input twice (murmur2) reads the stored body
// again; every other format was done as the body arrived.
Status feedAgainIfWanted(Hasher& hasher, const std::string& partPath, const File* open) {
  if (!hasher.wantsSecondPass()) return {};
  if (open) return feedFile(hasher, *open);
  const File stored = TRY(File::open(partPath, File::Mode::Read));
  return feedFile(hasher, stored);
}

// The verified partial file goes over dest, unless the caller moves it on
// itself; its record, when it may have one, goes too. `open` is the partial
// file still open, which only a caller that moves it on itself asks for:
// handed over when verified, else closed and removed.
Status verifyAndPlace(Hasher& hasher, std::string_view want, const std::string& partPath,
                      const std::string& dest, bool recordPresent, const DownloadOptions& options,
                      File* open) {
  if (Status again = feedAgainIfWanted(hasher, partPath, open); !again) {
    if (open) (void)open->close();
    discardAt(partPath);
    return again;
  }
  if (!digestMatches(hasher.hexDigest(), want)) {
    if (open) (void)open->close();
    discardAt(partPath);
    return Error("файл повреждён при скачивании (хеш не совпал)").because(Reason::Damaged);
  }
  if (options.expectedSize >= 0) {
    int64_t size = -1;
    if (open) {
      if (auto got = open->size()) size = static_cast<int64_t>(*got);
    } else if (auto info = statPath(partPath)) {
      size = info->size;
    }
    if (size != options.expectedSize) {
      if (open) (void)open->close();
      discardAt(partPath);
      return wrongSizeError();
    }
  }
  if (options.leaveAtPartPath) {
    if (recordPresent) removeResumeRecord(partPath);
    if (open && options.verifiedFile) *options.verifiedFile = std::move(*open);
    return {};
  }
  if (Status moved = renamePath(partPath, dest); !moved) {
    discardAt(partPath);
    return moved.error().wrap("не удалось заменить файл (игра запущена?)");
  }
  if (recordPresent) removeResumeRecord(partPath);
  return {};
}

}  // namespace

Status downloadVerified(const ContextPtr& ctx, const std::string& url, const std::string& dest,
                        std::string_view hashName, std::string_view want,
                        const DownloadOptions& options, DownloadAdvice* advice) {
  std::unique_ptr<Hasher> fresh = TRY(newHasher(hashName));
  const std::string partPath = partPathOf(dest, options);

  bool recordPresent = false;
  std::optional<Continuation> from;
  if (!options.nothingKept) from = openContinuation(partPath, url, hashName, recordPresent);
  if (from && from->kept == from->record.size) {
    // A whole file from an earlier call: only its check and rename are left.
    if (Status closed = from->file.close(); !closed) {
      discardAt(partPath);
      return closed;
    }
    return verifyAndPlace(*from->hasher, want, partPath, dest, true, options, nullptr);
  }

  HttpResponse response = TRY(requestBody(ctx, url, from, options, advice));
  // A whole file announced at another size than its source states is not
  // the file: nothing of it is stored.
  if (options.expectedSize >= 0 && response.status == 200 && response.contentLength >= 0 &&
      response.contentLength != options.expectedSize) {
    response.body.reset();
    if (!from) discardAt(partPath);
    return wrongSizeError();
  }
  DiskRoom room(parentPath(partPath), options.reserve);
  if (Status fits = room.admit(response.contentLength); !fits) {
    if (!from) discardAt(partPath);
    return fits;
  }

  File part;
  std::unique_ptr<Hasher> hasher;
  bool resumable = false;
  if (from) {
    part = std::move(from->file);
    hasher = std::move(from->hasher);
    resumable = true;
    if (options.onResumed) options.onResumed(from->kept);
  } else {
    part = TRY(File::open(
        partPath,
        options.verifiedFile ? File::Mode::ReadWriteTruncToMove : File::Mode::ReadWriteTrunc,
        0666));
    hasher = std::move(fresh);
    // A later call may continue this body only when the server can name
    // it again and said how long it is, and when it is worth continuing.
    ResumeRecord record{url, rangeValidator(response), response.contentLength};
    if (!record.validator.empty() && record.size >= std::max<int64_t>(options.resumeFrom, 1)) {
      resumable = saveResumeRecord(partPath, record).ok();
      recordPresent = true;  // a failed save may still leave a file
    }
    if (!resumable && recordPresent) {
      removeResumeRecord(partPath);
      recordPresent = false;
    }
  }

  if (options.onLength) {
    const int64_t kept = from ? from->kept : 0;
    options.onLength(response.contentLength < 0 ? -1 : kept + response.contentLength, kept);
  }

  bool writeFailed = false;
  Status copied = copyBody(*response.body, part, *hasher, options.onBytes, room, writeFailed);
  response.body.reset();
  // A file handed over open is closed by the caller's move.
  const bool handOver = copied && options.leaveAtPartPath && options.verifiedFile;
  Status closed = handOver ? Status{} : part.close();
  if (!copied) {
    // A transfer that broke off keeps what it stored for the next call; a
    // full disk or the caller's own end does not.
    if (!resumable || writeFailed || ctx->done() || !closed) discardAt(partPath);
    return room.explain(copied.error());
  }
  if (!closed) {
    discardAt(partPath);
    return room.explain(closed.error());
  }
  return verifyAndPlace(*hasher, want, partPath, dest, recordPresent, options,
                        handOver ? &part : nullptr);
}

Status downloadVerified(const ContextPtr& ctx, const std::string& url, const std::string& dest,
                        std::string_view hashName, const OnBytes& onBytes, std::string_view want,
                        uint64_t reserve) {
  DownloadOptions options;
  options.onBytes = onBytes;
  options.reserve = reserve;
  return downloadVerified(ctx, url, dest, hashName, want, options);
}

void discardPartial(const std::string& dest, const DownloadOptions& options) {
  discardAt(partPathOf(dest, options));
}

}  // namespace tv
