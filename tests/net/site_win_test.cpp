// The WinHTTP client under Wine against the native tv-test-site over loopback:
// a Windows client and a Linux server, as in the players' world.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/utf.h"
#include "net/download.h"
#include "net/hash.h"
#include "net/http.h"
#include "support/site_file.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
constexpr size_t kBlobSize = 300000;  // tv-test-site's /blob and /trickle

class Site : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = test::readSiteFile();
    ASSERT_TRUE(site_) << "TV_TEST_SITE_FILE names no running tv-test-site";
    trustTestCA(site_->caFile);
  }

  // The test CA goes into the current user's ROOT store of the Wine prefix,
  // so that the system's own certificate check accepts the site.
  static void trustTestCA(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(pem.empty()) << file;
    DWORD size = 0;
    ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr));
    std::string der(size, '\0');
    ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER,
                                     reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr));
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    ASSERT_NE(store, nullptr);
    BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                  reinterpret_cast<const BYTE*>(der.data()), size,
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    ASSERT_TRUE(added) << GetLastError();
  }

  static std::string http(const std::string& path) { return site_->httpUrl(path); }
  static std::string host() { return "127.0.0.1:" + std::to_string(site_->http); }

  static inline std::optional<test::SiteFile> site_;
};

TEST_F(Site, GetWithTheLauncherIdentity) {
  auto hello = fetchBytes(Context::background(), http("/hello"), kMiB);
  ASSERT_TRUE(hello.ok()) << hello.error().message();
  EXPECT_EQ(*hello, "hello from the test site");
  auto agent = fetchBytes(Context::background(), http("/echo/agent"), kMiB);
  ASSERT_TRUE(agent.ok()) << agent.error().message();
  EXPECT_EQ(*agent, userAgent());
  auto capped = fetchBytes(Context::background(), http("/blob"), 1000);
  ASSERT_TRUE(capped.ok()) << capped.error().message();
  EXPECT_EQ(*capped, test::patternData(1000));
}

TEST_F(Site, StatusErrors) {
  for (int code : {204, 206, 304, 404, 500}) {
    SCOPED_TRACE(code);
    std::string path = "/status/" + std::to_string(code);
    auto response = httpGet(Context::background(), http(path + "?q=1"));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().message(), host() + path + ": ответ " + std::to_string(code));
  }
}

TEST_F(Site, RedirectsAreFollowedUpToTen) {
  auto same = fetchBytes(Context::background(), http("/redirect/same"), kMiB);
  ASSERT_TRUE(same.ok()) << same.error().message();
  EXPECT_EQ(*same, "hello from the test site");
  // Another host name, and the identity still goes along.
  auto other = fetchBytes(Context::background(), http("/redirect/localhost"), kMiB);
  ASSERT_TRUE(other.ok()) << other.error().message();
  EXPECT_EQ(*other, userAgent());
  auto ten = fetchBytes(Context::background(), http("/chain?n=10"), kMiB);
  ASSERT_TRUE(ten.ok()) << ten.error().message();
  EXPECT_EQ(*ten, "end of chain");
  auto eleven = fetchBytes(Context::background(), http("/chain?n=11"), kMiB);
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error().message().rfind("запрос " + http("/chain?n=11") + ": ", 0), 0u)
      << eleven.error().message();
}

TEST_F(Site, CancellationAndDeadlinesAbortAtOnce) {
  auto ctx = Context::withCancel(Context::background());
  std::thread cancel([ctx] {
    std::this_thread::sleep_for(200ms);
    ctx->cancel();
  });
  auto started = Clock::now();
  auto stalled = fetchBytes(ctx, http("/stall"), kMiB);
  cancel.join();
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().kind(), ErrorKind::Cancelled);
  EXPECT_EQ(stalled.error().message(), "запрос " + http("/stall") + ": " + kCancelledText);
  EXPECT_LT(Clock::now() - started, 3s);

  started = Clock::now();
  auto slow = fetchBytes(Context::withTimeout(Context::background(), 300ms), http("/trickle"), kMiB);
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error().kind(), ErrorKind::DeadlineExceeded);
  EXPECT_LT(Clock::now() - started, 3s);
}

TEST_F(Site, TransportFailuresCarryTheSystemsReason) {
  for (std::string url : {http("/cut"), std::string("ftp://127.0.0.1/x"), std::string("not an address"),
                          std::string("http://127.0.0.1:1/x")}) {
    SCOPED_TRACE(url);
    auto bytes = fetchBytes(Context::background(), url, kMiB);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().kind(), ErrorKind::Other);
    std::string prefix = "запрос " + url + ": ";
    ASSERT_EQ(bytes.error().message().rfind(prefix, 0), 0u) << bytes.error().message();
    EXPECT_GT(bytes.error().message().size(), prefix.size());
  }
}

TEST_F(Site, TlsTrustsTheSystemStoreOnly) {
  auto secure = fetchBytes(Context::background(), site_->httpsUrl("/hello"), kMiB);
  ASSERT_TRUE(secure.ok()) << secure.error().message();
  EXPECT_EQ(*secure, "hello from the test site");
  auto untrusted = fetchBytes(Context::background(), site_->untrustedUrl("/hello"), kMiB);
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().message().rfind("запрос " + site_->untrustedUrl("/hello") + ": ", 0),
            0u)
      << untrusted.error().message();
}

TEST_F(Site, DownloadVerifiedReplacesTheFile) {
  test::TempDir dir;
  dir.write("моды/a.jar", "old");
  std::string dest = dir.join("моды/a.jar");
  std::string want = *hashBytes("sha512", test::patternData(kBlobSize));
  int64_t total = 0;
  Status s = downloadVerified(Context::background(), http("/blob"), dest, "SHA512",
                              [&](int64_t n) { total += n; }, want);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(dir.read("моды/a.jar"), test::patternData(kBlobSize));
  EXPECT_EQ(total, int64_t(kBlobSize));
  EXPECT_FALSE(dir.exists("моды/a.jar.part"));

  // The game holds the file open without sharing deletion: it cannot be replaced.
  HANDLE held = CreateFileW(widen(dest).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  s = downloadVerified(Context::background(), http("/blob"), dest, "sha512", nullptr, want);
  CloseHandle(held);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("не удалось заменить файл (игра запущена?): ", 0), 0u)
      << s.error().message();
  EXPECT_EQ(dir.read("моды/a.jar"), test::patternData(kBlobSize));
  EXPECT_FALSE(dir.exists("моды/a.jar.part"));

  s = downloadVerified(Context::background(), http("/cut"), dest, "sha512", nullptr, want);
  ASSERT_FALSE(s.ok());
  EXPECT_FALSE(dir.exists("моды/a.jar.part"));
  EXPECT_EQ(dir.read("моды/a.jar"), test::patternData(kBlobSize));
}

}  // namespace
}  // namespace tv
