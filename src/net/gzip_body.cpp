/*
 * Turns a Content-Encoding value into a choice for the reader and, for gzip, wraps a body in one
 * that inflates while it is read. Compressed bytes go from the inner body into a fixed input
 * buffer, and from there through one zlib stream straight into the caller's buffer. Input that
 * zlib has not consumed yet stays there between reads, so calls to read must not overlap.
 */
#include "net/gzip_body.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "base/text.h"

namespace tv {
namespace {

// 16 added to the window bits: zlib reads the gzip wrapper and checks its CRC.
constexpr int kGzipWindowBits = 15 + 16;

class GunzipBody final : public HttpBody {
 public:
  GunzipBody(std::string url, std::unique_ptr<HttpBody> inner)
      : url_(std::move(url)), inner_(std::move(inner)) {
    // A constructor has no Result to return, so a failed init is kept in ready_ and read reports
    // it.
    ready_ = inflateInit2(&stream_, kGzipWindowBits) == Z_OK;
  }
  ~GunzipBody() override {
    if (ready_) inflateEnd(&stream_);
  }
  GunzipBody(const GunzipBody&) = delete;
  GunzipBody& operator=(const GunzipBody&) = delete;

  Result<size_t> read(char* buffer, size_t size) override {
    if (!ready_) return failure("нет памяти для распаковки");
    if (size == 0) return size_t{0};
    for (;;) {
      if (stream_.avail_in == 0) {
        // The inner body may end only after a finished member; an empty body has finished none, so
        // it fails as cut off.
        if (innerDone_) {
          if (memberEnded_) return size_t{0};
          return failure("сжатый ответ оборвался");
        }
        const size_t n = TRY(inner_->read(input_, sizeof input_));
        if (n == 0) {
          innerDone_ = true;
          continue;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(input_);
        stream_.avail_in = static_cast<uInt>(n);
      }
      // Bytes after a finished member are the next member (gzip allows a
      // row of them); anything else fails to inflate below.
      if (memberEnded_) {
        inflateReset(&stream_);
        memberEnded_ = false;
      }
      // avail_out is narrower than a 64-bit size: 2^32 cast without the clamp would become 0 and
      // leave no room.
      const uInt room = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = room;
      const uInt before = stream_.avail_in;
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      const size_t produced = room - stream_.avail_out;
      if (rc == Z_STREAM_END) {
        // The last bytes of a member may come with this code. They are returned first, and the
        // next read tells another member from the end.
        memberEnded_ = true;
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && stream_.avail_in == 0)) {
        return failure("сжатый ответ повреждён");
      }
      if (produced > 0) return produced;
      // Neither input taken nor output made: the stream cannot go on.
      if (rc == Z_OK && stream_.avail_in == before && before > 0) {
        return failure("сжатый ответ повреждён");
      }
    }
  }

 private:
  Error failure(const char* what) const { return Error("запрос " + url_ + ": " + what); }

  const std::string url_;
  std::unique_ptr<HttpBody> inner_;
  z_stream stream_{};
  bool ready_ = false;
  bool innerDone_ = false;
  bool memberEnded_ = false;
  char input_[16384];
};

}  // namespace

// A list such as "gzip, br" matches no name here and is Unknown.
BodyEncoding bodyEncoding(std::string_view contentEncoding) {
  const std::string value = lowerASCII(trimSpace(contentEncoding));
  if (value.empty() || value == "identity") return BodyEncoding::Identity;
  if (value == "gzip" || value == "x-gzip") return BodyEncoding::Gzip;
  return BodyEncoding::Unknown;
}

std::unique_ptr<HttpBody> gunzipBody(std::string url, std::unique_ptr<HttpBody> inner) {
  return std::make_unique<GunzipBody>(std::move(url), std::move(inner));
}

}  // namespace tv
