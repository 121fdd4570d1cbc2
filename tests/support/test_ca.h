// A throw-away certificate authority and one server certificate signed by it,
// made in memory for a test site: the server certificate names 127.0.0.1 and
// localhost, so clients check it the way they check any real site.
#pragma once

#include <memory>
#include <string>

struct x509_st;
struct evp_pkey_st;

namespace tv::test {

class TestCA {
 public:
  TestCA();
  ~TestCA();
  TestCA(const TestCA&) = delete;
  TestCA& operator=(const TestCA&) = delete;

  const std::string& caPem() const { return caPem_; }
  x509_st* serverCert() const { return serverCert_; }
  evp_pkey_st* serverKey() const { return serverKey_; }

 private:
  evp_pkey_st* caKey_ = nullptr;
  x509_st* caCert_ = nullptr;
  evp_pkey_st* serverKey_ = nullptr;
  x509_st* serverCert_ = nullptr;
  std::string caPem_;
};

}  // namespace tv::test
