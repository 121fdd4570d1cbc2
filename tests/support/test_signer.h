// A throw-away server key for tests: made fresh for each object, it signs
// exactly as the operator's tool does (OpenSSL natively, BCrypt under Wine).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tv::test {

class TestKey {
 public:
  TestKey();
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  // The form of the build setting TORVELUND_SIGNING_KEY.
  std::string publicKey() const;
  // r and s over message's SHA-256.
  std::string sign(std::string_view message) const;

  // pack.toml.sig for these bytes, signed at time.
  std::string packSignature(std::string_view packBytes, int64_t time) const;
  // launcher.json's "signature" member.
  std::string releaseSignature(std::string_view version, std::string_view sha256,
                               int64_t size) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tv::test
