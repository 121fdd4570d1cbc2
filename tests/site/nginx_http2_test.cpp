// The client against nginx speaking HTTP/2 over TLS, as a real site does:
// many files fetched at once arrive whole as streams of shared connections,
// the host is then known to carry streams (and a plain-http one is not), and
// a stream given up midway leaves the others and the next request whole.
// Over plain http, transfers beyond the host's connections wait their turn
// before their watch begins.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/text.h"
#include "net/http.h"
#include "net/http_trust.h"
#include "support/free_port.h"
#include "support/nginx_site.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::NginxSite;
using test::TempDir;

void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The test CA's server certificate and key as PEM files in dir.
void writeServerPem(const test::TestCA& ca, const std::string& dir) {
  BIO* cert = BIO_new(BIO_s_mem());
  BIO* key = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(cert, ca.serverCert());
  PEM_write_bio_PrivateKey(key, ca.serverKey(), nullptr, nullptr, 0, nullptr, nullptr);
  for (auto [bio, name] : {std::pair{cert, "site.pem"}, std::pair{key, "site.key"}}) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    writeFile(dir + "/" + name, std::string(data, static_cast<size_t>(size)));
    BIO_free(bio);
  }
}

// A body of n bytes that differs from file to file.
std::string bodyOf(int i, size_t n) {
  std::string body(n, '\0');
  for (size_t k = 0; k < n; ++k) body[k] = static_cast<char>('a' + (k * 7 + i) % 26);
  return body;
}

constexpr int kFiles = 48;

// nginx answering plain http on its own port and TLS with HTTP/2 on
// another, with a slow folder for a transfer that stays under way.
class Http2Site : public ::testing::Test {
 protected:
  void SetUp() override {
    trustExtraCA(ca_.caPem());
    writeServerPem(ca_, dir_.join("tls"));
    for (int i = 0; i < kFiles; ++i) {
      writeFile(dir_.join(format("site/files/f%02d.bin", i)), bodyOf(i, sizeOf(i)));
    }
    writeFile(dir_.join("site/slow/big.bin"), bodyOf(99, 4 * 1024 * 1024));
    tlsPort_ = test::freeLoopbackPort();
    nginx_ = std::make_unique<NginxSite>(NginxSite::Options{
        .root = dir_.join("site"),
        .serverDirectives = "listen 127.0.0.1:" + std::to_string(tlsPort_) +
                            " ssl http2; ssl_certificate " + dir_.join("tls/site.pem") +
                            "; ssl_certificate_key " + dir_.join("tls/site.key") +
                            "; location /slow/ { limit_rate 64k; }"});
    ASSERT_TRUE(nginx_->running()) << nginx_->failure();
  }

  static size_t sizeOf(int i) { return 100 + static_cast<size_t>(i) * 12345; }
  std::string tls(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(tlsPort_) + path;
  }

  test::TestCA ca_;
  TempDir dir_;
  int tlsPort_ = 0;
  std::unique_ptr<NginxSite> nginx_;
};

TEST_F(Http2Site, ManyFilesAtOnceArriveWholeAndTheHostCarriesStreams) {
  EXPECT_FALSE(carriesStreams(tls("/")));
  std::vector<Result<std::string>> got(kFiles, Error("not fetched"));
  std::vector<std::thread> threads;
  for (int i = 0; i < kFiles; ++i) {
    threads.emplace_back([&, i] {
      got[i] = fetchBytes(Context::background(), tls(format("/files/f%02d.bin", i)), 4 * kMiB);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_OK(got[i]);
    EXPECT_EQ(*got[i], bodyOf(i, sizeOf(i))) << i;
  }
  EXPECT_TRUE(carriesStreams(tls("/")));
  // The same server over plain http answers HTTP/1.1.
  ASSERT_OK(fetchBytes(Context::background(), nginx_->url("/files/f00.bin"), kMiB));
  EXPECT_FALSE(carriesStreams(nginx_->url("/")));
}

TEST_F(Http2Site, AStreamGivenUpMidwayLeavesTheOthersWhole) {
  ASSERT_OK(fetchBytes(Context::background(), tls("/files/f01.bin"), kMiB));
  const ContextPtr slowCtx = Context::withCancel(Context::background());
  auto slow = httpGet(slowCtx, tls("/slow/big.bin"));
  ASSERT_OK(slow);
  std::string buffer(65536, '\0');
  ASSERT_OK(slow->body->read(buffer.data(), buffer.size()));
  // Others go on beside it, and after it is given up.
  for (int i = 0; i < kFiles; i += 8) {
    auto other = fetchBytes(Context::background(), tls(format("/files/f%02d.bin", i)), 4 * kMiB);
    ASSERT_OK(other);
    EXPECT_EQ(*other, bodyOf(i, sizeOf(i))) << i;
  }
  slowCtx->cancel();
  Result<size_t> cut(size_t{0});
  do {
    cut = slow->body->read(buffer.data(), buffer.size());
  } while (cut.ok() && *cut > 0);
  EXPECT_ERROR(cut, ErrorKind::Cancelled, "запрос " + tls("/slow/big.bin") + ": " + kCancelledText);
  slow->body.reset();
  for (int i = 1; i < kFiles; i += 8) {
    auto other = fetchBytes(Context::background(), tls(format("/files/f%02d.bin", i)), 4 * kMiB);
    ASSERT_OK(other);
    EXPECT_EQ(*other, bodyOf(i, sizeOf(i))) << i;
  }
}

// Forty-eight slow files at once from the plain-http host, which takes
// sixteen at a time: each turn takes about four seconds at nginx's rate, so
// the third turn waits longer than the idle limit. Its wait is the
// launcher's own and not the server's silence: every file arrives, also
// while transfers to another host that ended at different times have left
// the client's threads unevenly loaded. A wait for a turn ends with its
// context.
TEST_F(Http2Site, TransfersBeyondAHostsConnectionsWaitTheirTurnUnwatched) {
  for (int i = 0; i < kFiles; ++i) {
    writeFile(dir_.join(format("site/slow/q%02d.bin", i)), bodyOf(i, 256 * 1024));
  }
  // The same server by another name is another host.
  const std::string otherHost = "http://localhost:" + std::to_string(nginx_->port());
  std::vector<HttpResponse> others;
  for (int i = 0; i < 16; ++i) {
    auto other = httpGet(Context::background(), otherHost + "/slow/big.bin");
    ASSERT_OK(other);
    others.push_back(std::move(*other));
  }
  // Every other pair ends, as transfers do at different times.
  for (size_t i = others.size(); i-- > 0;) {
    if (i % 4 >= 2) others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
  }
  TransferLimits limits;
  limits.idle = std::chrono::seconds(3);
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), limits);
  std::vector<Result<std::string>> got(kFiles, Error("not fetched"));
  std::vector<std::thread> threads;
  for (int i = 0; i < kFiles; ++i) {
    threads.emplace_back(
        [&, i] { got[i] = fetchBytes(ctx, nginx_->url(format("/slow/q%02d.bin", i)), kMiB); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_OK(got[i]);
    EXPECT_EQ(*got[i], bodyOf(i, 256 * 1024)) << i;
  }

  std::vector<HttpResponse> holding;
  for (int i = 0; i < 16; ++i) {
    auto held = httpGet(Context::background(), nginx_->url("/slow/big.bin"));
    ASSERT_OK(held);
    holding.push_back(std::move(*held));
  }
  const ContextPtr waiting =
      Context::withTimeout(Context::background(), std::chrono::milliseconds(200));
  const std::string url = nginx_->url("/files/f00.bin");
  EXPECT_ERROR(fetchBytes(waiting, url, kMiB), ErrorKind::DeadlineExceeded,
               "запрос " + url + ": " + kDeadlineText);
  holding.pop_back();
  ASSERT_OK(fetchBytes(Context::background(), url, kMiB));
}

}  // namespace
}  // namespace tv
