/*
 * Backs the test key with sign::PrivateKey: each object generates its own key, and a failure to
 * generate or to sign aborts the test program rather than returning an error.
 */
#include <cstdlib>

#include "signer.h"
#include "support/test_signer.h"

namespace tv::test {

struct TestKey::Impl {
  sign::PrivateKey key;
};

namespace {
sign::PrivateKey freshKey() {
  Result<sign::PrivateKey> key = sign::PrivateKey::generate();
  if (!key) std::abort();
  return std::move(*key);
}
}  // namespace

TestKey::TestKey() : impl_(new Impl{freshKey()}) {}
TestKey::~TestKey() = default;

std::string TestKey::publicKey() const { return impl_->key.publicKey(); }

std::string TestKey::sign(std::string_view message) const {
  Result<std::string> sig = impl_->key.sign(message);
  if (!sig) std::abort();
  return *sig;
}

}  // namespace tv::test
