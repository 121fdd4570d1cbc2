// The WinHTTP client under Wine against the native tv-test-site over loopback:
// a Windows client and a Linux server, as in the players' world.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/error_text.h"
#include "base/scoped_handle_win.h"
#include "base/utf.h"
#include "net/download.h"
#include "net/hash.h"
#include "net/http.h"
#include "support/curseforge_key.h"
#include "support/site_file.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
constexpr size_t kBlobSize = 300000;  // tv-test-site's /blob and /trickle

// The suite shares one running site. Its address, ports and CA come from a site file read once,
// and the tests differ only in the routes they ask. The usual course is to build a URL with
// http(), file() or site_->httpsUrl(), run the client on it, then read back through stat() what
// the server saw, so both ends of a transfer are checked.
class Site : public ::testing::Test {
 protected:
  // Runs once, before the first test. The order matters: site_ has to be filled before its caFile
  // can be read, and the CA has to be in the store before a test makes a TLS request.
  static void SetUpTestSuite() {
    site_ = test::readSiteFile();
    ASSERT_TRUE(site_) << "TV_TEST_SITE_FILE names no running tv-test-site";
    trustTestCA(site_->caFile);
  }

  // The test CA goes into the current user's ROOT store of the Wine prefix,
  // so that the system's own certificate check accepts the site.
  static void trustTestCA(const std::string& file) {
    // Binary mode hands the PEM over byte for byte, without newline translation.
    std::ifstream in(file, std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(pem.empty()) << file;
    DWORD size = 0;
    // The decoder is called twice. With a null buffer it only reports in size how many bytes the
    // certificate takes; the second call writes them into a string of that size.
    // CRYPT_STRING_BASE64HEADER makes it expect the BEGIN and END lines around the base64 text.
    ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr));
    std::string der(size, '\0');
    ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                     &size, nullptr, nullptr));
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    ASSERT_NE(store, nullptr);
    // REPLACE_EXISTING lets a repeated run in the same prefix succeed when the certificate is
    // already in the store. The result is kept in a variable so that the store is closed before
    // the assertion can leave the function.
    BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                  reinterpret_cast<const BYTE*>(der.data()), size,
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    ASSERT_TRUE(added) << GetLastError();
  }

  static std::string http(const std::string& path) { return site_->httpUrl(path); }
  static std::string host() { return "127.0.0.1:" + std::to_string(site_->http); }

  // A file route of the site with the faults the query names; the site keeps
  // its counts per id, which this run makes its own.
  static std::string id(const std::string& name) {
    // For example, id("stall") in process 312 at tick 90500 gives "stall-312-90500". A test that
    // needs the counts later has to keep the returned string, because another call reads a new
    // tick count and may name an id the site has never served.
    return name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount64());
  }
  static std::string file(const std::string& id, const std::string& query) {
    return http("/file?id=" + id + "&" + query);
  }
  // What the site's route for id sent: "requests", "bytes" and "range", and
  // how many of its responses are "holding" a stalled body open now. Each of
  // the plain and the TLS site keeps its own.
  static std::string stat(const std::string& id, const std::string& key, bool tls = false) {
    const std::string path = "/file-stats?id=" + id;
    // tls has to match the scheme the transfer used, or the counts come from the wrong site. A
    // failed fetch or an absent key gives "?", which equals no expected value, so the caller's
    // check fails with something readable.
    auto text = fetchBytes(Context::background(), tls ? site_->httpsUrl(path) : http(path), kMiB);
    if (!text) return "?";
    const std::string prefix = key + "=";
    size_t at = text->find(prefix);
    if (at == std::string::npos) return "?";
    size_t end = text->find('\n', at);
    // The value runs from behind the prefix to the end of its line. With "range=" found at 20 and
    // the newline at 39, the length is 39 - 20 - 6 = 13, which is "bytes=100000-".
    return text->substr(at + prefix.size(), end - at - prefix.size());
  }

  // Empty until SetUpTestSuite has read the site file. http() and host() dereference it without a
  // check, so they may be used only after that.
  static inline std::optional<test::SiteFile> site_;
};

TEST_F(Site, GetWithTheLauncherIdentity) {
  auto hello = fetchBytes(Context::background(), http("/hello"), kMiB);
  ASSERT_OK(hello);
  EXPECT_EQ(*hello, "hello from the test site");
  auto agent = fetchBytes(Context::background(), http("/echo/agent"), kMiB);
  ASSERT_OK(agent);
  EXPECT_EQ(*agent, userAgent());
  // The limit truncates and does not fail: of the 300000 bytes of /blob the caller gets the first
  // 1000 and an ok result.
  auto capped = fetchBytes(Context::background(), http("/blob"), 1000);
  ASSERT_OK(capped);
  EXPECT_EQ(*capped, test::patternData(1000));
}

TEST_F(Site, StatusErrors) {
  // For httpGet even 204, 206 and 304 are errors, so a caller that asked for no range and sent no
  // condition never takes a partial or empty answer for the whole one.
  for (int code : {204, 206, 304, 404, 500}) {
    SCOPED_TRACE(code);
    std::string path = "/status/" + std::to_string(code);
    auto response = httpGet(Context::background(), http(path + "?q=1"));
    // The message names host, port and path but neither the scheme nor the query: "?q=1" is sent
    // and must not show up in the text.
    EXPECT_ERROR(response, ErrorKind::Other, host() + path + ": ответ " + std::to_string(code));
  }
}

// WinHTTP's codes for the failures a player meets, made for real, read on
// the screen as their plain reasons; the log keeps the code.
TEST_F(Site, FailuresReadAsPlainReasons) {
  struct Case {
    std::string url;
    std::string line;
  };
  // Each address fails at a different stage: the first refuses the connection, the second cannot
  // resolve because .invalid is reserved for names that never exist, the third breaks off in the
  // TLS handshake, and the fourth answers with a status.
  const auto cases = std::to_array<Case>({
      {"http://127.0.0.1:9/prism.zip", "Ошибка: Prism Launcher: сайт не принимает подключения"},
      {"http://torvelund-test.invalid/prism.zip", "Ошибка: Prism Launcher: имя сайта не найдено"},
      {site_->untrustedUrl("/hello"),
       "Ошибка: Prism Launcher: не удалось установить защищённое соединение"},
      {http("/status/500"), "Ошибка: Prism Launcher: сайт ответил ошибкой 500"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    auto got = httpGet(Context::background(), cases[i].url);
    ASSERT_FALSE(got.ok()) << "case " << i;
    // wrap puts the component's name in front of the reason, which is where "Prism Launcher: " in
    // the expected lines comes from. The unshortened message is printed only when a line does not
    // match.
    const Error failed = got.error().wrap("Prism Launcher");
    EXPECT_EQ(errorShown("Ошибка", failed, true).line, cases[i].line)
        << "case " << i << ": " << failed.message();
  }
}

TEST_F(Site, RedirectsAreFollowedUpToTen) {
  auto same = fetchBytes(Context::background(), http("/redirect/same"), kMiB);
  ASSERT_OK(same);
  EXPECT_EQ(*same, "hello from the test site");
  // Another host name, and the identity still goes along.
  auto other = fetchBytes(Context::background(), http("/redirect/localhost"), kMiB);
  ASSERT_OK(other);
  EXPECT_EQ(*other, userAgent());
  auto ten = fetchBytes(Context::background(), http("/chain?n=10"), kMiB);
  ASSERT_OK(ten);
  EXPECT_EQ(*ten, "end of chain");
  // The eleventh redirect is the first one too many. The error names the address first asked for,
  // not the hop where the client stopped, so the player sees the URL the launcher knows.
  auto eleven = fetchBytes(Context::background(), http("/chain?n=11"), kMiB);
  ASSERT_FALSE(eleven.ok());
  // rfind with position 0 can match only at the start, so this checks a prefix. What follows it is
  // not compared.
  EXPECT_EQ(eleven.error().message().rfind("запрос " + http("/chain?n=11") + ": ", 0), 0u)
      << eleven.error().message();
}

TEST_F(Site, CancellationAndDeadlinesAbortAtOnce) {
  auto ctx = Context::withCancel(Context::background());
  // The thread captures ctx by value, so it holds its own reference to the context for as long as
  // it runs.
  std::thread cancel([ctx] {
    std::this_thread::sleep_for(200ms);
    ctx->cancel();
  });
  auto started = Clock::now();
  auto stalled = fetchBytes(ctx, http("/stall"), kMiB);
  // Joined before any check: destroying a std::thread that is still joinable terminates the whole
  // process.
  cancel.join();
  EXPECT_ERROR(stalled, ErrorKind::Cancelled, "запрос " + http("/stall") + ": " + kCancelledText);
  // The cancel comes after 200 ms, so 3 s leaves room for a loaded machine and still shows that
  // the blocked read was interrupted.
  EXPECT_LT(Clock::now() - started, 3s);

  started = Clock::now();
  // A passed deadline ends the request by the same context as a cancel does, but must keep its own
  // error kind, so that callers can tell a timeout from the player's own cancel.
  auto slow =
      fetchBytes(Context::withTimeout(Context::background(), 300ms), http("/trickle"), kMiB);
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error().kind(), ErrorKind::DeadlineExceeded);
  EXPECT_LT(Clock::now() - started, 3s);
}

TEST_F(Site, TransportFailuresCarryTheSystemsReason) {
  // A body that breaks off, a scheme the client does not speak, a string that is no URL and a
  // refused port all have to come back as ordinary errors of the same form.
  for (std::string url : {http("/cut"), std::string("ftp://127.0.0.1/x"),
                          std::string("not an address"), std::string("http://127.0.0.1:1/x")}) {
    SCOPED_TRACE(url);
    auto bytes = fetchBytes(Context::background(), url, kMiB);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().kind(), ErrorKind::Other);
    std::string prefix = "запрос " + url + ": ";
    ASSERT_EQ(bytes.error().message().rfind(prefix, 0), 0u) << bytes.error().message();
    // Only the presence of a reason is checked, since its wording belongs to the system: the
    // message has to be longer than the prefix alone.
    EXPECT_GT(bytes.error().message().size(), prefix.size());
  }
}

TEST_F(Site, TlsTrustsTheSystemStoreOnly) {
  // Accepted only because trustTestCA put the site's CA into the ROOT store. The second address
  // shows that this did not switch the certificate check off for others.
  auto secure = fetchBytes(Context::background(), site_->httpsUrl("/hello"), kMiB);
  ASSERT_OK(secure);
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
  // The algorithm is spelled "SHA512" here and "sha512" where want is computed, so this also pins
  // that its name is matched regardless of case.
  Status s = downloadVerified(
      Context::background(), http("/blob"), dest, "SHA512", [&](int64_t n) { total += n; }, want);
  ASSERT_OK(s);
  EXPECT_EQ(dir.read("моды/a.jar"), test::patternData(kBlobSize));
  // The callback gets increments, not running totals: their sum has to be the file's size.
  EXPECT_EQ(total, int64_t(kBlobSize));
  EXPECT_FALSE(dir.exists("моды/a.jar.part"));

  // The game holds the file open without sharing deletion: it cannot be replaced.
  ScopedHandle held(CreateFileW(widen(dest).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  s = downloadVerified(Context::background(), http("/blob"), dest, "sha512", nullptr, want);
  // Released before the checks and before the next download, which targets the same file and has
  // to fail because of the cut transfer, not because of this handle.
  held.reset();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("не удалось заменить файл (игра запущена?): ", 0), 0u)
      << s.error().message();
  EXPECT_EQ(dir.read("моды/a.jar"), test::patternData(kBlobSize));
  EXPECT_FALSE(dir.exists("моды/a.jar.part"));

  // A transfer that breaks off must leave the installed file as it was, so a failed update never
  // costs the player a working mod.
  s = downloadVerified(Context::background(), http("/cut"), dest, "sha512", nullptr, want);
  ASSERT_FALSE(s.ok());
  EXPECT_FALSE(dir.exists("моды/a.jar.part"));
  EXPECT_EQ(dir.read("моды/a.jar"), test::patternData(kBlobSize));
}

TEST_F(Site, AQuietOrCrawlingTransferFailsWithinItsBound) {
  // Each rule alone: a stalled stream also averages too little over a
  // window as short as the idle time, and which rule the watch sees first
  // would then depend on the machine's load.
  TransferLimits quietBounds;
  quietBounds.idle = 300ms;
  // A zero window switches the rate rule off, which leaves the idle rule as the only one that can
  // end this transfer.
  quietBounds.slowWindow = Clock::duration::zero();
  TransferLimits slowBounds;
  slowBounds.slowWindow = 300ms;
  slowBounds.minRate = 200 * 1024;
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), quietBounds);
  test::TempDir dir;
  const std::string want = *hashBytes("sha256", test::patternData(300000));
  const std::string stalled = id("stall");
  // faulty=1 spoils only the first request: it gets 100000 of the 300000 bytes and then silence.
  // The second request for the same id is served normally, so the same URL serves for both
  // attempts.
  const std::string url = file(stalled, "size=300000&faulty=1&stall=100000");
  Status first = downloadVerified(ctx, url, dir.join("a.jar"), "sha256", nullptr, want);
  EXPECT_ERROR(first, ErrorKind::Other, "запрос " + url + ": сервер не присылает данных 0,3 с");
  Status second = downloadVerified(ctx, url, dir.join("a.jar"), "sha256", nullptr, want);
  ASSERT_OK(second);
  EXPECT_EQ(dir.read("a.jar"), test::patternData(300000));
  // The second asks for the rest from where the first one's file ends: at
  // the stall, since every read passes on what has arrived.
  const std::string range = stat(stalled, "range");
  EXPECT_EQ(range, "bytes=100000-");
  // 100000 bytes from the first attempt and 200000 from the second: nothing was sent twice.
  EXPECT_EQ(stat(stalled, "bytes"), "300000");

  // 1024 bytes every 20 ms is about 50 KiB/s, a quarter of the required rate. The whole body would
  // take about 2 s, well past the 300 ms window, so the rule has time to act before the transfer
  // could finish.
  const std::string crawl = file(id("crawl"), "size=100000&trickle=1024&pause=20");
  auto slow =
      fetchBytes(Context::withTransferLimits(Context::background(), slowBounds), crawl, kMiB);
  EXPECT_ERROR(slow, ErrorKind::Other,
               "запрос " + crawl + ": слишком медленно, меньше 200 КиБ/с за 0,3 с");
}

// Every rule of the transfer's watch at the limits players run with, on the
// real client: the cases run side by side, so the whole costs about the
// longest bound. A stalled server still holds its connection when the
// client gives up (it would let go 30 s later), so the client ended the
// transfer itself, within its bound, wherever in the body the stall came.
TEST_F(Site, EveryRuleOfTheWatchHoldsAtThePlayersLimits) {
  // id is the site's route name, needed only to ask for its holds afterwards. reason is the tail
  // of the expected message behind the URL. stalls marks the cases where the server is still
  // holding the connection when the client gives up.
  struct Case {
    const char* name;
    std::string id;
    std::string url;
    int64_t size;
    std::string reason;
    bool stalls;
    bool tls = false;
  };
  const std::string quiet = ": сервер не присылает данных 30 с";
  // hold=60000 keeps the server silent for 60 s against the client's 30 s limit. If the server let
  // go sooner, the error could come from the closed connection and not from the watch.
  auto stalled = [&](const char* name, int64_t size, int64_t after, bool tls = false) {
    const std::string route = id(name);
    const std::string query = "/file?id=" + route + "&size=" + std::to_string(size) +
                              "&faulty=1&stall=" + std::to_string(after) + "&hold=60000";
    return Case{name, route, tls ? site_->httpsUrl(query) : http(query), size, quiet, true, tls};
  };
  const std::string crawl = id("crawl");
  const std::string dead = "http://127.0.0.1:" + std::to_string(site_->dead) + "/mods/a.jar";
  // The stall points cover no body at all, a body smaller than one full read, and stops after much
  // data has passed. The crawling case gets 64 bytes every 100 ms, so it is never idle for 30 s,
  // and its 262144 bytes would take almost seven minutes, so only the 60 s rate rule can end it.
  const auto cases = std::to_array<Case>({
      stalled("before-the-first-byte", 262144, 0),
      stalled("inside-the-first-read", 10240, 1000),
      stalled("after-64-KiB", 262144, 65536),
      stalled("after-1-MiB-of-2", 2 * kMiB, kMiB),
      stalled("after-64-KiB-over-tls", 262144, 65536, true),
      // About 640 bytes a second, for minutes.
      {"crawling", crawl, file(crawl, "size=262144&trickle=64&pause=100"), 262144,
       ": слишком медленно, меньше 1 КиБ/с за 60 с", false},
      {"dead-host", "", dead, 1000, ": не удалось подключиться за 15 с", false},
  });
  // Checked before the threads start, because an assertion that returned between their start and
  // the joins would destroy running threads.
  ASSERT_GT(site_->dead, 0);
  test::TempDir dir;
  // Each thread writes only the elements at its own index, so no lock is needed. The main thread
  // reads them after the joins.
  std::array<Status, cases.size()> results;
  std::array<std::string, cases.size()> held;  // the server's holds when the client gave up
  std::vector<std::thread> transfers;
  for (size_t i = 0; i < cases.size(); ++i) {
    transfers.emplace_back([&, i] {
      const Case& c = cases[i];
      const std::string want = *hashBytes("sha256", test::patternData(static_cast<size_t>(c.size)));
      results[i] =
          downloadVerified(Context::background(), c.url, dir.join(c.name + std::string(".jar")),
                           "sha256", nullptr, want);
      // Asked at once, in the same thread. After the joins it would be too late: the crawling case
      // alone runs for 60 s, and by then the server would have let go of the stalled bodies.
      if (c.stalls) held[i] = stat(c.id, "holding", c.tls);
    });
  }
  for (std::thread& t : transfers) t.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_ERROR(results[i], ErrorKind::Other, "запрос " + c.url + c.reason);
    if (c.stalls) {
      EXPECT_EQ(held[i], "1");
    }
  }
}

TEST_F(Site, ACutDownloadContinuesOnlyWhereTheServerCanContinueIt) {
  struct Case {
    const char* name;
    int64_t size;
    int64_t cut;
    std::string faults;
    bool continues;
  };
  // In the first case the server honours Range. In the others it answers the continuing request
  // with something that does not fit the bytes already on disk, and appending it would give a
  // damaged file.
  const auto cases = std::to_array<Case>({
      {"20 MiB", 20 * kMiB, 15 * kMiB, "", true},
      {"Range ignored", 300000, 100000, "&range=ignore", false},
      {"another start", 300000, 100000, "&range=start", false},
      {"another total", 300000, 100000, "&range=total", false},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // A fresh id for each case, so that the byte and request counts of one do not run into the
    // next.
    const std::string name = id("cut");
    const std::string url = file(name, "size=" + std::to_string(c.size) +
                                           "&faulty=1&cut=" + std::to_string(c.cut) + c.faults);
    const std::string body = test::patternData(static_cast<size_t>(c.size));
    const std::string want = *hashBytes("sha1", body);
    int64_t received = 0;
    DownloadOptions options;
    // The same counter serves both attempts, so received adds up the bytes of the cut transfer and
    // of its continuation.
    options.onBytes = [&](int64_t n) { received += n; };
    ASSERT_FALSE(
        downloadVerified(Context::background(), url, dir.join("big.bin"), "sha1", want, options)
            .ok());
    Status done =
        downloadVerified(Context::background(), url, dir.join("big.bin"), "sha1", want, options);
    ASSERT_OK(done);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 20 MiB strings.
    EXPECT_TRUE(dir.read("big.bin") == body);
    EXPECT_FALSE(dir.exists("big.bin.part"));
    if (c.continues) {
      // 15 MiB before the cut and 5 MiB after it make 20 MiB exactly, on the server's side and in
      // the client's progress.
      EXPECT_EQ(stat(name, "bytes"), std::to_string(c.size));
      EXPECT_EQ(stat(name, "range"), "bytes=" + std::to_string(c.cut) + "-");
      EXPECT_EQ(received, c.size);
    } else {
      // Starting over costs the 100000 bytes of the first attempt plus the full 300000, so at
      // least 400000. It is a lower bound because an answer the client turned down may have sent
      // some bytes too.
      EXPECT_GE(std::stoll(stat(name, "bytes")), c.cut + c.size);
    }
  }
}

TEST_F(Site, A503TellsTheWaitItAsksFor) {
  test::TempDir dir;
  const std::string url = file(id("busy"), "size=1000&busy=1&retry=7");
  DownloadAdvice advice;
  Status busy =
      downloadVerified(Context::background(), url, dir.join("a.jar"), "sha256",
                       *hashBytes("sha256", test::patternData(1000)), DownloadOptions{}, &advice);
  EXPECT_ERROR(busy, ErrorKind::Other, host() + "/file: ответ 503");
  // retry=7 reaches the caller as a duration of 7 s, apart from the error, so it can be used
  // without parsing the message.
  EXPECT_EQ(advice.retryAfter, std::optional<Clock::duration>(7s));
  EXPECT_FALSE(dir.exists("a.jar.part"));
}

TEST_F(Site, ARedirectFromHttpsToHttpIsRefused) {
  const std::string url = site_->httpsUrl("/redirect/plain");
  auto bytes = fetchBytes(Context::background(), url, kMiB);
  EXPECT_ERROR(
      bytes, ErrorKind::Other,
      "запрос " + url + ": сайт перенаправил с https на незащищённый http, переход отклонён");
}

// What the site saw, read from the site itself.
int siteHits(const std::string& base, const std::string& path) {
  // Takes the base address as an argument because it stands outside the fixture and cannot reach
  // site_. A failed fetch gives -1, which no real count can be.
  auto text = fetchBytes(Context::background(), base + "/hits?path=" + path, kMiB);
  return text ? std::atoi(text->c_str()) : -1;
}
std::string siteHeader(const std::string& base, const std::string& path, const std::string& name) {
  auto text =
      fetchBytes(Context::background(), base + "/header?path=" + path + "&name=" + name, kMiB);
  // "?" keeps a failed query apart from "", which the tests below read as a header that was not
  // sent.
  return text ? *text : "?";
}

TEST_F(Site, DocumentsAreAskedConditionallyAndInflated) {
  const std::string base = http("");
  const std::string doc = test::patternData(200000);  // tv-test-site's /doc/*
  struct Case {
    const char* path;
    const char* header;
  };
  for (const Case& c :
       {Case{"/doc/etag", "If-None-Match"}, Case{"/doc/lastmod", "If-Modified-Since"}}) {
    SCOPED_TRACE(c.path);
    // The /doc paths are fixed and other tests use them too, so only the difference to this
    // starting count says anything.
    const int before = siteHits(base, c.path);
    auto first = fetchDocument(Context::background(), http(c.path), kMiB);
    ASSERT_OK(first);
    EXPECT_FALSE(first->notModified);
    EXPECT_TRUE(first->document.bytes == doc);
    EXPECT_TRUE(first->document.validated());
    EXPECT_EQ(siteHeader(base, c.path, "Accept-Encoding"), "gzip");

    // Passing the earlier document makes the request conditional. Its etag goes into If-None-Match
    // or its lastModified into If-Modified-Since, whichever the route provides.
    auto again = fetchDocument(Context::background(), http(c.path), kMiB, &first->document);
    ASSERT_OK(again);
    EXPECT_TRUE(again->notModified);
    // The unchanged answer still hands back the full content, so a caller can use document.bytes
    // without looking at notModified first.
    EXPECT_TRUE(again->document.bytes == doc);
    EXPECT_EQ(siteHeader(base, c.path, c.header), c.header == std::string("If-None-Match")
                                                      ? first->document.etag
                                                      : first->document.lastModified);
    EXPECT_EQ(siteHits(base, c.path) - before, 2);
  }

  // The cap counts the decoded bytes: a bomb is cut there, a cut stream is named.
  auto bomb = fetchBytes(Context::background(), http("/doc/bomb"), kMiB);
  ASSERT_OK(bomb);
  EXPECT_TRUE(*bomb == std::string(kMiB, '\0'));
  EXPECT_ERROR(fetchBytes(Context::background(), http("/doc/cut-gzip"), kMiB), ErrorKind::Other,
               "запрос " + http("/doc/cut-gzip") + ": сжатый ответ оборвался");
}

TEST_F(Site, DownloadsNeverAskForAnEncoding) {
  test::TempDir dir;
  // A document the site would compress if asked comes byte-exact.
  const std::string doc = test::patternData(200000);
  ASSERT_OK(downloadVerified(Context::background(), http("/doc/etag"), dir.join("doc.bin"),
                             "sha256", nullptr, *hashBytes("sha256", doc)));
  EXPECT_TRUE(dir.read("doc.bin") == doc);
  // The same route saw "gzip" from fetchDocument. A download must not ask for it, since its hash
  // and its Range offsets count the bytes of the file itself.
  EXPECT_EQ(siteHeader(http(""), "/doc/etag", "Accept-Encoding"), "");

  // And so does the request that continues a cut one with Range.
  const std::string name = id("plain");
  const std::string url = file(name, "size=300000&faulty=1&cut=100000");
  const std::string want = *hashBytes("sha256", test::patternData(300000));
  ASSERT_FALSE(
      downloadVerified(Context::background(), url, dir.join("big.bin"), "sha256", nullptr, want)
          .ok());
  ASSERT_OK(
      downloadVerified(Context::background(), url, dir.join("big.bin"), "sha256", nullptr, want));
  // The range shows that the last request was the continuing one, so the empty value below is
  // about that request and not the first.
  EXPECT_EQ(stat(name, "range"), "bytes=100000-");
  EXPECT_EQ(stat(name, "accept"), "");
}

// The stand-in CurseForge of tv-test-site: WinHTTP sends a POST with its
// body, and the key only to the host it is scoped to, a redirect elsewhere
// included (WinHTTP itself would send it along).
TEST_F(Site, APostReachesTheCurseForgeStandInAndItsKeyStaysWithItsHost) {
  // The scope is written with its port, as host() gives it.
  const ScopedHeader key{std::string("x-api-key: ") + test::kStandInCurseForgeKey, {host()}};
  HttpRequest post{"POST", R"({"fileIds":[9001,9003,1]})", {"Content-Type: application/json"}, key};
  auto answer = httpSend(Context::background(), http("/v1/mods/files"), post);
  ASSERT_OK(answer);
  ASSERT_EQ(answer->status, 200);
  std::string body(65536, '\0');
  size_t got = 0;
  // A read may return only part of the answer, so each one appends behind got until a read of 0
  // marks the end.
  for (;;) {
    auto n = answer->body->read(body.data() + got, body.size() - got);
    ASSERT_OK(n);
    if (*n == 0) break;
    got += *n;
  }
  body.resize(got);
  EXPECT_NE(body.find(R"("id":9001)"), std::string::npos) << body;
  EXPECT_NE(body.find(R"("downloadUrl":null)"), std::string::npos) << body;
  // The unknown id 1 is left out of the answer. The comma in the pattern keeps a longer id that
  // begins with 1 from matching.
  EXPECT_EQ(body.find(R"("id":1,)"), std::string::npos) << body;

  post.scoped.reset();
  // The same request without the key gets 401, so it was the key that let the first one through.
  auto refused = httpSend(Context::background(), http("/v1/mods/files"), post);
  ASSERT_OK(refused);
  EXPECT_EQ(refused->status, 401);

  test::TempDir dir;
  DownloadOptions withKey;
  withKey.scoped = key;
  ASSERT_OK(downloadVerified(Context::background(), http("/cf-files/9001/a.jar"), dir.join("a.jar"),
                             "sha256", *hashBytes("sha256", "cf file a"), withKey));
  EXPECT_EQ(dir.read("a.jar"), "cf file a");
  // "cf file b" is 9 bytes long, so the declared size agrees and the download goes through.
  withKey.expectedSize = 9;
  ASSERT_OK(downloadVerified(Context::background(), http("/cf-files/hop"), dir.join("b.jar"),
                             "sha256", *hashBytes("sha256", "cf file b"), withKey));
  EXPECT_EQ(dir.read("b.jar"), "cf file b");
  EXPECT_EQ(siteHeader(http(""), "/cf-files/hop", "x-api-key"), test::kStandInCurseForgeKey);
  EXPECT_EQ(siteHeader(http(""), "/cf-away/b.jar", "x-api-key"), "");
  // The user agent proves that the request did arrive at /cf-away, so the empty key above means it
  // was held back and not that nothing was recorded.
  EXPECT_NE(siteHeader(http(""), "/cf-away/b.jar", "User-Agent"), "");

  // One byte more than the file has. The hash would still match, so the failure comes from the
  // size check alone.
  withKey.expectedSize = 10;
  EXPECT_ERROR(downloadVerified(Context::background(), http("/cf-files/hop"), dir.join("c.jar"),
                                "sha256", *hashBytes("sha256", "cf file b"), withKey),
               ErrorKind::Other, "файл повреждён при скачивании (размер не совпал)");
}

}  // namespace
}  // namespace tv
