#include "net/murmur2.h"

#include <string>

namespace tv {
namespace {

constexpr uint32_t kMultiplier = 0x5bd1e995;
constexpr int kShift = 24;
constexpr uint32_t kSeed = 1;

bool isWhitespace(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

class Murmur2Hasher final : public Hasher {
 public:
  void update(const void* data, size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!hashing_) {
      for (size_t i = 0; i < size; ++i) length_ += isWhitespace(bytes[i]) ? 0 : 1;
      return;
    }
    for (size_t i = 0; i < size; ++i) {
      if (isWhitespace(bytes[i])) continue;
      // Blocks are read little-endian, whatever the chunks they arrive in.
      block_ |= static_cast<uint32_t>(bytes[i]) << (8 * held_);
      if (++held_ == 4) {
        mixBlock(block_);
        block_ = 0;
        held_ = 0;
      }
    }
  }

  bool wantsSecondPass() override {
    if (hashing_) return false;
    hashing_ = true;
    // The length wraps at 32 bits, as the reference takes it.
    h_ = kSeed ^ static_cast<uint32_t>(length_);
    return true;
  }

  std::string hexDigest() override {
    uint32_t h = h_;
    if (held_ > 0) {
      h ^= block_;
      h *= kMultiplier;
    }
    h ^= h >> 13;
    h *= kMultiplier;
    h ^= h >> 15;
    return std::to_string(h);
  }

 private:
  void mixBlock(uint32_t k) {
    k *= kMultiplier;
    k ^= k >> kShift;
    k *= kMultiplier;
    h_ *= kMultiplier;
    h_ ^= k;
  }

  bool hashing_ = false;  // the second pass has begun
  uint64_t length_ = 0;   // the bytes that count, from the first pass
  uint32_t h_ = 0;
  uint32_t block_ = 0;  // the bytes of the block being filled, low byte first
  int held_ = 0;        // how many of them
};

}  // namespace

std::unique_ptr<Hasher> newMurmur2Hasher() { return std::make_unique<Murmur2Hasher>(); }

}  // namespace tv
