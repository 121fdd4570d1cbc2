/*
 * Makes, loads and stores P-256 private keys through OpenSSL and signs the pack and release
 * documents with them. Both documents take the same path: build the message, sign it into raw r
 * and s, check that with the launcher's verifier against the key's own public half, and only then
 * format the result. A key comes from generate, which sets the curve, or from load, which turns
 * away other kinds, so signing can count on 32-byte halves. Failures are explained from OpenSSL's
 * error queue, which has to be read before another OpenSSL call adds to it.
 */
#include "signer.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pemerr.h>
#include <openssl/proverr.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "net/base64.h"
#include "net/hash.h"
#include "net/signature.h"
#include "net/signed_documents.h"
#include "passphrase.h"

namespace tv::sign {
namespace {

// OpenSSL's reason for the last failure.
std::string openSSLReason() {
  unsigned long code = ERR_get_error();
  if (code == 0) return "неизвестная ошибка OpenSSL";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  // The rest of the queue is dropped, so that a later failure does not report a reason left over
  // from this one.
  ERR_clear_error();
  return text;
}

struct FreeBio {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct FreeDigest {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct FreeKeyContext {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct FreeSignature {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

// Checks a fresh signature with the launcher's own verifier, so that the
// tool never hands out a document the launcher would refuse.
Status checkedByLauncher(const PrivateKey& key, std::string_view message,
                         std::string_view signature) {
  // The public half makes the round trip through its text form, so an unusable publicKey() result
  // fails here as well as a bad signature.
  Result<SigningKey> pub = parseSigningKey(key.publicKey());
  if (!pub || !signatureValid(*pub, message, signature))
    return Error("подпись не проходит собственную проверку");
  return {};
}

}  // namespace

// Defined here because the header only forward-declares the key type and needs no OpenSSL include.
void PrivateKey::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

Result<PrivateKey> PrivateKey::generate() {
  std::unique_ptr<EVP_PKEY_CTX, FreeKeyContext> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  EVP_PKEY* key = nullptr;
  // The curve has to be set between the init and the keygen. The key pointer is filled by the last
  // call alone, and PrivateKey then owns it.
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), NID_X9_62_prime256v1) != 1 ||
      EVP_PKEY_keygen(ctx.get(), &key) != 1) {
    return Error("не удалось создать ключ: " + openSSLReason());
  }
  return PrivateKey(key);
}

namespace {

// OpenSSL's question for an encrypted key's passphrase, asked by the tool
// itself, so that the prompt is ours and in Russian.
int askForKey(char* buffer, int size, int, void* path) {
  Result<std::string> typed =
      askPassphrase(format("Пароль ключа %s: ", static_cast<const char*>(path)));
  // -1 tells OpenSSL that no passphrase was obtained. One that does not fit the buffer is refused
  // rather than cut short; the bytes are copied without a terminator, since the returned length
  // delimits them.
  if (!typed || typed->size() >= static_cast<size_t>(size)) return -1;
  std::copy(typed->begin(), typed->end(), buffer);
  return static_cast<int>(typed->size());
}

// The failure to decrypt that a wrong passphrase gives, whichever layer of
// OpenSSL reports it.
bool wrongPassphrase(unsigned long code) {
  const int reason = ERR_GET_REASON(code);
  // Reason numbers are assigned per library and overlap between libraries, so the library decides
  // which constants the reason is compared with.
  switch (ERR_GET_LIB(code)) {
    case ERR_LIB_PROV:
    case ERR_LIB_EVP:
      return reason == PROV_R_BAD_DECRYPT || reason == EVP_R_BAD_DECRYPT;
    case ERR_LIB_PEM:
      return reason == PEM_R_BAD_DECRYPT || reason == PEM_R_BAD_PASSWORD_READ ||
             reason == PEM_R_PROBLEMS_GETTING_PASSWORD;
    default:
      return false;
  }
}

// An encrypted key whose container reads. A wrong passphrase mostly fails
// its decrypt, but about once in 256 passphrases the decrypted padding
// happens to look right and what fails is the decoding of what came out: a
// key that reads as this and does not load was given the wrong passphrase
// either way.
bool readsAsEncryptedKey(const std::string& path) {
  // The file is opened afresh because load has already read through its own BIO.
  std::unique_ptr<BIO, FreeBio> in(BIO_new_file(path.c_str(), "r"));
  if (!in) return false;
  // This parses the outer PKCS#8 envelope and leaves the contents encrypted, so the operator is
  // not asked a second time.
  X509_SIG* sealed = PEM_read_bio_PKCS8(in.get(), nullptr, nullptr, nullptr);
  ERR_clear_error();
  if (!sealed) return false;
  X509_SIG_free(sealed);
  return true;
}

}  // namespace

Result<PrivateKey> PrivateKey::load(const std::string& path,
                                    const std::optional<std::string>& passphrase) {
  std::unique_ptr<BIO, FreeBio> in(BIO_new_file(path.c_str(), "r"));
  if (!in)
    return Error(format("ключ %s: не удалось открыть: %s", path.c_str(), openSSLReason().c_str()));
  // With a passphrase given, OpenSSL takes it as the callback's text;
  // without one the tool asks on the terminal, only for an encrypted key.
  EVP_PKEY* key = passphrase ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr,
                                                       const_cast<char*>(passphrase->c_str()))
                             : PEM_read_bio_PrivateKey(in.get(), nullptr, askForKey,
                                                       const_cast<char*>(path.c_str()));
  if (!key) {
    // The whole queue: the decrypt failure may stand under a later one.
    const unsigned long first = ERR_peek_error();
    bool wrong = false;
    // Each ERR_get_error removes the code it returns, so the loop empties the queue; that is why
    // the first code was peeked at beforehand, for the message below.
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
      wrong = wrong || wrongPassphrase(code);
    }
    if (wrong || readsAsEncryptedKey(path)) {
      return Error(format("ключ %s: неверный пароль", path.c_str()));
    }
    char text[256] = "неизвестная ошибка OpenSSL";
    if (first != 0) ERR_error_string_n(first, text, sizeof text);
    return Error(format("ключ %s: не читается (это ключ PEM?): %s", path.c_str(), text));
  }
  // The wrapper takes ownership before the checks, so a key refused by them is still freed.
  PrivateKey loaded(key);
  // 256 bits alone do not settle the curve, as secp256k1 has the same size; the launcher's parser
  // must accept the public half too.
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC || EVP_PKEY_get_bits(key) != 256 ||
      !parseSigningKey(loaded.publicKey())) {
    return Error(format("ключ %s: это не ключ ECDSA P-256", path.c_str()));
  }
  return loaded;
}

Status PrivateKey::save(const std::string& path,
                        const std::optional<std::string>& passphrase) const {
  // O_EXCL makes the existence check and the creation one step, and the 0600 mode holds from the
  // moment the file exists, before any key bytes are in it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return Error(format("ключ %s: не удалось создать файл (он уже есть?)", path.c_str()));
  std::FILE* file = fdopen(fd, "w");
  if (!file) {
    ::close(fd);
    return Error(format("ключ %s: не удалось открыть", path.c_str()));
  }
  // A null cipher makes OpenSSL write the PKCS#8 key unencrypted.
  const EVP_CIPHER* cipher = passphrase ? EVP_aes_256_cbc() : nullptr;
  auto* text = passphrase ? reinterpret_cast<const unsigned char*>(passphrase->data()) : nullptr;
  const int size = passphrase ? static_cast<int>(passphrase->size()) : 0;
  const bool written =
      PEM_write_PKCS8PrivateKey(file, key_.get(), cipher, reinterpret_cast<const char*>(text), size,
                                nullptr, nullptr) == 1;
  // fclose flushes the buffered text, so a full disk may show only here. It runs even after a
  // failed write, to release the descriptor.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    // O_EXCL guarantees that this call created the file, so no earlier key is removed; a partial
    // file left behind would make the next save fail.
    std::remove(path.c_str());
    return Error(format("ключ %s: не удалось записать: %s", path.c_str(), openSSLReason().c_str()));
  }
  return {};
}

std::string PrivateKey::publicKey() const {
  // The first call only measures the DER; the second writes it and advances the pointer it is
  // given, hence the separate variable.
  const int size = i2d_PUBKEY(key_.get(), nullptr);
  if (size <= 0) return {};
  std::string der(static_cast<size_t>(size), '\0');
  auto out = reinterpret_cast<unsigned char*>(der.data());
  i2d_PUBKEY(key_.get(), &out);
  return base64Encode(der);
}

Result<std::string> PrivateKey::sign(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, FreeDigest> ctx(EVP_MD_CTX_new());
  size_t size = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return Error("не удалось подписать: " + openSSLReason());
  }
  // The size so far is an upper bound: on P-256 the DER takes at most 72 bytes, two integers of up
  // to 35 bytes and a 2-byte header. The second call lowers it to the length written, and only
  // that much is parsed below.
  std::string der(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return Error("не удалось подписать: " + openSSLReason());
  }
  // OpenSSL writes the DER ECDSA-Sig-Value; the documents carry r and s.
  auto in = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<ECDSA_SIG, FreeSignature> sig(
      d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(size)));
  if (!sig) return Error("не удалось подписать: " + openSSLReason());
  std::string raw(kSignatureSize, '\0');
  auto out = reinterpret_cast<unsigned char*>(raw.data());
  // The numbers have no leading zeros of their own, so an r that fits in 31 bytes is padded on the
  // left to 32; otherwise s would not start at offset 32.
  if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out, 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out + 32, 32) != 32) {
    return Error("не удалось подписать: " + openSSLReason());
  }
  return raw;
}

Result<std::string> signPack(const PrivateKey& key, std::string_view packBytes, int64_t time) {
  // The time goes into the signed message and into the document, and both must carry the same
  // value.
  const std::string message = packSignedMessage(packBytes, time);
  std::string signature = TRY(key.sign(message));
  TRY(checkedByLauncher(key, message, signature));
  return formatPackSignature(PackSignature{time, std::move(signature)});
}

Result<std::string> releaseRecord(const PrivateKey& key, std::string_view exeBytes,
                                  const std::string& version, const std::string& url) {
  const std::string digest = TRY(hashBytes("sha256", exeBytes));
  const auto size = static_cast<int64_t>(exeBytes.size());
  // The digest and size are taken from the bytes given, and the record below repeats exactly the
  // values signed here.
  const std::string message = releaseSignedMessage(version, digest, size);
  const std::string signature = TRY(key.sign(message));
  TRY(checkedByLauncher(key, message, signature));
  // The ordered variant keeps the members in the order listed; the plain json type would sort them
  // by name.
  nlohmann::ordered_json record = {{"version", version},
                                   {"url", url},
                                   {"sha256", digest},
                                   {"size", size},
                                   {"signature", formatReleaseSignature(signature)}};
  try {
    // dump throws on a string that is not valid UTF-8, which becomes an ordinary error here.
    return record.dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    return Error("версия или адрес не в UTF-8");
  }
}

}  // namespace tv::sign
