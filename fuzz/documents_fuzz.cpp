// What a lying server or a damaged disk hands the kept documents: a gzip
// body inflated in small reads under a cap (errors, never a crash, never
// more than the cap), and the kept file read back (never fails; what it
// keeps is written and read back the same).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "net/gzip_body.h"
#include "net/kept_documents.h"

namespace {

// The input as a body that arrives in pieces of a few bytes.
class PiecesBody final : public tv::HttpBody {
 public:
  explicit PiecesBody(std::string_view bytes) : bytes_(bytes) {}
  tv::Result<size_t> read(char* buffer, size_t size) override {
    const size_t n = std::min({size, bytes_.size(), size_t{7}});
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  constexpr size_t kCap = 1 << 20;
  auto body = tv::gunzipBody("http://fuzz/doc", std::make_unique<PiecesBody>(bytes));
  size_t total = 0;
  char buffer[4096];
  while (total < kCap) {
    auto n = body->read(buffer, std::min(sizeof buffer, kCap - total));
    if (!n || *n == 0) break;
    total += *n;
  }
  if (total > kCap) __builtin_trap();

  const auto kept = tv::decodeKeptDocuments(bytes);
  if (tv::decodeKeptDocuments(tv::encodeKeptDocuments(kept)) != kept) __builtin_trap();
  return 0;
}
