/*
 * Builds a self-signed authority and a server certificate that it signs, both with fresh P-256
 * keys. One routine makes both certificates and takes the missing issuer as the sign to make the
 * authority. The authority therefore has to exist first, as its name, key identifier and key go
 * into the server certificate.
 */
#include "test_ca.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace tv::test {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "test CA: %s failed\n", what);
  std::abort();
}

EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) fail("EVP_EC_gen");
  return key;
}

// The context names the issuer and the subject because "hash" and "keyid:always" are worked out
// from them. X509_add_ext stores a copy, so the extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
  if (!ext || !X509_add_ext(cert, ext, -1)) fail("X509_add_ext");
  X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed authority, and issuerKey must then be the same as key. The
// caller owns the result.
X509* newCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey) {
  X509* cert = X509_new();
  // The field counts from zero: 2 means version 3, the one that has extensions.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clears the top bit so that the serial number is positive.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Valid from an hour ago, so a clock a little off does not matter.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Torvelund tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert;
  // A self-signed certificate copies its own subject here, so the subject must be filled in before
  // this.
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (issuer) {
    addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    addExtension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
  } else {
    addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
  }
  // Signing comes last because the signature covers every field set above.
  if (!X509_sign(cert, issuerKey, EVP_sha256())) fail("X509_sign");
  return cert;
}

std::string pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own memory, so it is copied before the BIO is freed.
  std::string text(data, static_cast<size_t>(size));
  BIO_free(bio);
  return text;
}

}  // namespace

TestCA::TestCA() {
  caKey_ = newKey();
  caCert_ = newCert(caKey_, "Torvelund test CA", nullptr, caKey_);
  serverKey_ = newKey();
  serverCert_ = newCert(serverKey_, "127.0.0.1", caCert_, caKey_);
  caPem_ = pem(caCert_);
}

TestCA::~TestCA() {
  X509_free(serverCert_);
  EVP_PKEY_free(serverKey_);
  X509_free(caCert_);
  EVP_PKEY_free(caKey_);
}

}  // namespace tv::test
