// The libcurl client against a real test site on 127.0.0.1.
#include "net/http.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "base/version.h"
#include "net/http_trust.h"
#include "net/records.h"
#include "support/status_matchers.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

ContextPtr background() { return Context::background(); }

// Ends ctx after the pause, from another thread.
std::thread cancelLater(const ContextPtr& ctx, std::chrono::milliseconds pause) {
  // Both values are captured by copy, since the thread goes on after this function and its
  // reference parameter are gone. The caller must join the thread it gets.
  return std::thread([ctx, pause] {
    std::this_thread::sleep_for(pause);
    ctx->cancel();
  });
}

TEST(Http, GetCarriesTheLauncherIdentity) {
  struct Case {
    std::string homeSite;
    std::string agent;
  };
  const std::string name = std::string("Torvelund-Launcher/") + launcherVersion;
  // The setting holds for the whole process, so the last row decides what later tests in the same
  // run send. They compare with userAgent() and not with a fixed text, and so work either way.
  const auto cases = std::to_array<Case>({
      {"https://home.example", name + " (+https://home.example)"},
      {"", name},
  });
  test::TestSite site;
  site.serve("/api/info", R"({"address":"play.example"})", 200, "application/json");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    configureHttpClient({cases[i].homeSite});
    auto bytes = fetchBytes(background(), site.url("/api/info?x=1"), kMiB);
    ASSERT_OK(bytes);
    EXPECT_EQ(*bytes, R"({"address":"play.example"})");
    EXPECT_EQ(userAgent(), cases[i].agent);
    // Checks the header as the site received it, and not just the text that the client says it
    // would send.
    EXPECT_EQ(site.lastHeader("/api/info", "User-Agent"), cases[i].agent);
  }
}

TEST(Http, EveryStatusButTwoHundredIsAnErrorNamingTheAskedAddress) {
  test::TestSite site;
  // HTTP allows no body with 204 and 304, so those two are served without one.
  for (int code : {204, 206, 304, 404, 500}) {
    site.serve("/pack/" + std::to_string(code), code == 204 || code == 304 ? "" : "body", code);
  }
  // The redirect ends at a 404, so the asked address and the final one differ and the message
  // shows which of them is used.
  site.redirect("/moved/pack.toml", "/pack/404");
  struct Case {
    std::string path;
    int code;
    std::string shown;
  };
  // Query and fragment are left out of the shown address. 206 is an error as well, although it is
  // in the 2xx range: a plain GET asked for no part.
  const auto cases = std::to_array<Case>({
      {"/pack/204", 204, "/pack/204"},
      {"/pack/206", 206, "/pack/206"},
      {"/pack/304", 304, "/pack/304"},
      {"/pack/404?v=2#top", 404, "/pack/404"},
      {"/pack/500", 500, "/pack/500"},
      {"/pack/missing.toml", 404, "/pack/missing.toml"},
      // the address that was asked for, not the one redirected to
      {"/moved/pack.toml", 404, "/moved/pack.toml"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto response = httpGet(background(), site.url(cases[i].path));
    EXPECT_ERROR(response, ErrorKind::Other,
                 site.host() + cases[i].shown + ": ответ " + std::to_string(cases[i].code));
  }
}

// Reaching the cap is not an error: the result is cut to max bytes and nothing tells the caller
// that more was there. With 1000 bytes served, a cap of 999 gives 999.
TEST(Http, FetchBytesStopsAtTheCap) {
  test::TestSite site;
  site.serve("/small", std::string(1000, 'x'));
  site.servePattern("/huge", 100 * kMiB);
  struct Case {
    const char* path;
    int64_t max;
    size_t want;
  };
  const auto cases = std::to_array<Case>({
      {"/small", 1000, 1000},
      {"/small", 1001, 1000},
      {"/small", 999, 999},
      {"/small", 0, 0},
      {"/huge", kMiB, size_t(kMiB)},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto bytes = fetchBytes(background(), site.url(cases[i].path), cases[i].max);
    ASSERT_OK(bytes);
    ASSERT_EQ(bytes->size(), cases[i].want);
    // Wrapped in a std::string because comparing two const char pointers would compare addresses,
    // not text.
    if (std::string(cases[i].path) == "/huge") {
      // The first MiB of the long pattern must equal a pattern of just that length; the bytes kept
      // are the beginning of the body, in order.
      EXPECT_EQ(*bytes, test::patternData(kMiB));
    }
  }
}

TEST(Http, RedirectsToAnotherHostKeepTheIdentity) {
  test::TestSite site;
  site.redirect("/start", site.localhostUrl("/hop"), 301);
  site.redirect("/hop", site.url("/end"), 307);
  site.serve("/end", "arrived");
  auto bytes = fetchBytes(background(), site.url("/start"), kMiB);
  ASSERT_OK(bytes);
  EXPECT_EQ(*bytes, "arrived");
  EXPECT_EQ(site.hits("/hop"), 1);
  // Proves that the middle request really went out under the other host name; otherwise the
  // identity checks below would show nothing about a change of host.
  EXPECT_EQ(site.lastHeader("/hop", "Host"), "localhost:" + std::to_string(site.port()));
  EXPECT_EQ(site.lastHeader("/hop", "User-Agent"), userAgent());
  EXPECT_EQ(site.lastHeader("/end", "User-Agent"), userAgent());
}

TEST(Http, APostSendsItsBodyAndAScopedHeaderOnlyToItsHostsAcrossRedirects) {
  test::TestSite site;
  // The answer repeats the method and the body it received, so the test can see what was left of
  // the POST after the chain.
  site.handle("/api", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + " " + req.body, "text/plain");
  });
  // 307 keeps the POST and its body, 303 turns it into a GET; the chain
  // leaves the key's host (127.0.0.1) for localhost and comes back.
  site.redirect("/start", "/keep", 307);
  site.redirect("/keep", site.localhostUrl("/away"), 307);
  site.redirect("/away", site.url("/back"), 303);
  site.redirect("/back", "/api", 302);
  HttpRequest request;
  request.method = "POST";
  request.body = R"({"fileIds":[1,2]})";
  request.headers = {"Content-Type: application/json"};
  // The key is tied to this site's host. The same server reached as localhost is a different host
  // for it.
  request.scoped = ScopedHeader{"x-api-key: k1", {site.host()}};

  // Sent without redirects first, to show that the key and the plain header arrive at all.
  auto direct = httpSend(background(), site.url("/api"), request);
  ASSERT_OK(direct);
  EXPECT_EQ(direct->status, 200);
  EXPECT_EQ(site.lastHeader("/api", "x-api-key"), "k1");
  EXPECT_EQ(site.lastHeader("/api", "Content-Type"), "application/json");
  EXPECT_EQ(site.lastHeader("/api", "User-Agent"), userAgent());

  auto chained = httpSend(background(), site.url("/start"), request);
  ASSERT_OK(chained);
  char buffer[256];
  auto n = chained->body->read(buffer, sizeof buffer);
  ASSERT_OK(n);
  // Nothing follows the blank: the 303 at /away dropped the body along with the POST, and the 302
  // after it kept the GET.
  EXPECT_EQ(std::string(buffer, *n), "GET ");
  EXPECT_EQ(site.lastHeader("/keep", "x-api-key"), "k1");
  // The key must be left out for this hop while the identity still goes along.
  EXPECT_EQ(site.lastHeader("/away", "x-api-key"), "");
  EXPECT_EQ(site.lastHeader("/away", "User-Agent"), userAgent());
  // The key is back once the chain returns to its host, so the choice is made anew at each hop and
  // is not lost after the first foreign one.
  EXPECT_EQ(site.lastHeader("/back", "x-api-key"), "k1");

  // Without a scoped header the platform's client follows, and the body goes along a 307.
  auto plain =
      httpSend(background(), site.url("/start"), HttpRequest{"POST", "abc", {}, std::nullopt});
  ASSERT_OK(plain);
  EXPECT_EQ(plain->status, 200);
}

// "/chain?n=<n>" redirects n times over before it answers "end".
void serveRedirectChain(test::TestSite& site) {
  // With n=2 the client is sent to n=1 and then to n=0, which answers: two redirects, three
  // requests.
  site.handle("/chain", [](const httplib::Request& req, httplib::Response& res) {
    int n = std::stoi(req.get_param_value("n"));
    if (n == 0) return res.set_content("end", "text/plain");
    res.status = 302;
    res.set_header("Location", "/chain?n=" + std::to_string(n - 1));
  });
}

// With a scoped header the hops cannot be left to the platform's client, as the key depends on
// each host; the limit is therefore counted separately and must come out the same as for plain
// requests.
TEST(Http, AScopedRequestFollowsTenRedirectsAndNotAnEleventh) {
  test::TestSite site;
  serveRedirectChain(site);
  HttpRequest request;
  request.scoped = ScopedHeader{"x-api-key: k1", {site.host()}};
  auto ten = httpSend(background(), site.url("/chain?n=10"), request);
  ASSERT_OK(ten);
  EXPECT_EQ(ten->status, 200);
  // The message names the address first asked for, not the hop at which the limit was reached.
  EXPECT_ERROR(httpSend(background(), site.url("/chain?n=11"), request), ErrorKind::Other,
               "запрос " + site.url("/chain?n=11") + ": больше 10 перенаправлений подряд");
}

TEST(Http, TenRedirectsAreFollowedAndTheEleventhFails) {
  test::TestSite site;
  serveRedirectChain(site);
  site.redirect("/loop", "/loop");

  auto ten = fetchBytes(background(), site.url("/chain?n=10"), kMiB);
  ASSERT_OK(ten);
  EXPECT_EQ(*ten, "end");

  // A long chain and an endless one fail alike, as the limit counts hops and need not recognise a
  // loop. Just the prefix is compared, because the reason is the platform client's own text.
  for (std::string path : {"/chain?n=11", "/loop"}) {
    SCOPED_TRACE(path);
    auto failed = fetchBytes(background(), site.url(path), kMiB);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), ErrorKind::Other);
    EXPECT_EQ(failed.error().message().rfind("запрос " + site.url(path) + ": ", 0), 0u)
        << failed.error().message();
  }
  // The first request and the ten redirects followed make 11; the eleventh redirect is received
  // but not followed.
  EXPECT_EQ(site.hits("/loop"), 11);
}

TEST(Http, ACallerDeadlineEndsATricklingBody) {
  test::TestSite site;
  site.trickle("/slow", std::string(10000, 'x'), 10, 50ms);
  auto started = Clock::now();
  // The deadline covers the whole call, including the body. Bytes that keep arriving do not renew
  // the 300 ms.
  auto bytes = fetchBytes(Context::withTimeout(background(), 300ms), site.url("/slow"), kMiB);
  EXPECT_ERROR(bytes, ErrorKind::DeadlineExceeded,
               "запрос " + site.url("/slow") + ": " + kDeadlineText);
  // Far more than the 300 ms asked for, to leave room on a busy machine.
  EXPECT_LT(Clock::now() - started, 3s);
}

// The client hands libcurl's chunks straight to the reader's buffer and
// keeps only what does not fit: reads smaller, equal and larger than a
// chunk, mixed, give the body byte for byte.
TEST(Http, ReadsOfAnySizeGiveTheBodyByteForByte) {
  test::TestSite site;
  // 3158073 bytes, a multiple of none of the read sizes below, so the body does not end exactly on
  // a full read.
  const std::string body = test::patternData(3 * kMiB + 12345);
  site.serve("/big", body);
  for (size_t step : {size_t{1000}, size_t{65536}, size_t{262144}, size_t{1000000}}) {
    SCOPED_TRACE(step);
    auto response = httpGet(background(), site.url("/big"));
    ASSERT_OK(response);
    std::string got;
    std::vector<char> buffer(step);
    // With a step of 1000 the reads ask for 1000, 7, 1000, 7 bytes and so on, so small reads keep
    // falling between large ones.
    for (size_t turn = 0;; ++turn) {
      // Every other read takes a few bytes only, so that a remainder waits.
      const size_t want = turn % 2 == 1 ? std::min<size_t>(step, 7) : step;
      auto n = response->body->read(buffer.data(), want);
      ASSERT_OK(n);
      ASSERT_LE(*n, want);
      // Zero bytes mean the end of the body. A read may give less than was asked for before that,
      // so a short read does not end the loop.
      if (*n == 0) break;
      got.append(buffer.data(), *n);
    }
    // Compared inside EXPECT_TRUE so that a failure prints the size and not two bodies of 3 MiB.
    EXPECT_TRUE(got == body) << got.size() << " bytes";
  }
}

TEST(Http, CancellingAbortsWaitingForHeadersAndReadingTheBody) {
  test::TestSite site;
  // This path holds back the headers, so the cancel has to reach httpGet itself. The stalled path
  // below gets as far as the body, where it has to reach a waiting read.
  site.handle("/wait", [&site](const httplib::Request&, httplib::Response& res) {
    site.pauseUnlessStopping(5s);
    res.set_content("late", "text/plain");
  });
  site.stall("/stall", 1000);

  for (std::string path : {"/wait", "/stall"}) {
    SCOPED_TRACE(path);
    auto ctx = Context::withCancel(background());
    auto started = Clock::now();
    std::thread cancel = cancelLater(ctx, 150ms);
    // Returns the first error of either stage, so both paths can be held to the same message. A
    // body that ended normally would give an ok status and fail the check below.
    Status result = [&]() -> Status {
      auto response = httpGet(ctx, site.url(path));
      if (!response) return response.error();
      char buffer[100];
      for (;;) {
        auto n = response->body->read(buffer, sizeof buffer);
        if (!n) return n.error();
        if (*n == 0) return {};
      }
    }();
    // Joined before the checks, since destroying a thread that is still joinable ends the process.
    cancel.join();
    EXPECT_ERROR(result, ErrorKind::Cancelled, "запрос " + site.url(path) + ": " + kCancelledText);
    // The bound is below the 5 s pause in the handler, so a client that waited for the answer
    // before noticing the cancel would fail here.
    EXPECT_LT(Clock::now() - started, 3s);
  }
}

TEST(Http, AnEndedContextSendsNothing) {
  test::TestSite site;
  site.serve("/x", "x");
  auto ctx = Context::withCancel(background());
  ctx->cancel();
  auto response = httpGet(ctx, site.url("/x"));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().kind(), ErrorKind::Cancelled);
  // No hit shows that the context is looked at before a request goes out, and not just while
  // waiting for the answer.
  EXPECT_EQ(site.hits("/x"), 0);
}

TEST(Http, TransportFailuresNameTheAddressAndTheReason) {
  int freePort = 0;
  {
    // Created just for its port number. When the block ends the server is gone, and the first case
    // asks at that port.
    test::TestSite gone;
    freePort = gone.port();
  }
  test::TestSite site;
  site.cut("/cut", test::patternData(1000), 100000);
  struct Case {
    std::string url;
  };
  // Besides a dead port and a body cut short, this covers addresses that are not HTTP and text
  // that is no address. Each must give an ordinary error, and a local file must not be read
  // through this client.
  const auto cases = std::to_array<Case>({
      {"http://127.0.0.1:" + std::to_string(freePort) + "/api/info"},
      {site.url("/cut")},
      {"file:///etc/passwd"},
      {"ftp://127.0.0.1/x"},
      {"http://exa mple.invalid/x"},
      {"not an address"},
      {""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].url);
    auto bytes = fetchBytes(background(), cases[i].url, kMiB);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().kind(), ErrorKind::Other);
    const std::string& text = bytes.error().message();
    std::string prefix = "запрос " + cases[i].url + ": ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    // The prefix alone would leave the user without a cause, so some text has to follow it.
    EXPECT_GT(text.size(), prefix.size()) << "no reason given";
  }
}

TEST(Http, TlsWithATrustedTestAuthority) {
  test::TestSite site(test::TestSite::Options{.https = true});
  site.serve("/api/status", R"({"online": true, "players": 3, "max": 50})", 200,
             "application/json");
  site.redirect("/via-localhost", site.localhostUrl("/api/status"));
  // The certificate is passed on as text, so the file is read whole here; the authority has to be
  // added before the first request below.
  std::ifstream in(site.caFile());
  trustExtraCA(std::string(std::istreambuf_iterator<char>(in), {}));
  // The second path ends under the name localhost, so the site's certificate is checked for both
  // the address and the name.
  for (std::string path : {"/api/status", "/via-localhost"}) {
    SCOPED_TRACE(path);
    ServerStatus status;
    Status s = getJSON(background(), site.url(path), status);
    ASSERT_OK(s);
    EXPECT_TRUE(status.Online);
    EXPECT_EQ(status.Players, 3);
    EXPECT_EQ(status.Max, 50);
  }
}

TEST(Http, TlsFromAnUnknownAuthorityIsRefused) {
  test::TestSite site(test::TestSite::Options{.https = true});
  site.serve("/x", "secret");
  auto bytes = fetchBytes(background(), site.url("/x"), kMiB);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().kind(), ErrorKind::Other);
  EXPECT_NE(bytes.error().message().find("certificate"), std::string::npos)
      << bytes.error().message();
  // The connection is given up during the TLS handshake, before a request is sent, so the site has
  // nothing to count.
  EXPECT_EQ(site.hits("/x"), 0);
}

TEST(Http, GetJSONReadsAtMostOneMebibyte) {
  test::TestSite site;
  // The text around the value adds 12 bytes to the 1 MiB of letters. Reading stops inside the
  // string, so the parser meets an unfinished value and reports it.
  std::string big = R"({"motd": ")" + std::string(kMiB, 'a') + R"("})";
  site.serve("/big", big, 200, "application/json");
  ServerStatus status;
  Status s = getJSON(background(), site.url("/big"), status);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("неверный JSON: ", 0), 0u) << s.error().message();
  // A failed parse must not leave the cut-off text in the caller's status.
  EXPECT_TRUE(status.MOTD.empty());
}

TEST(Http, ManyThreadsShareTheClient) {
  test::TestSite site(test::TestSite::Options{.keepAlive = true});
  constexpr int kFiles = 8;
  for (int i = 0; i < kFiles; ++i) {
    // Each file has its own length and its own pattern, so an answer handed to the wrong thread is
    // noticed.
    site.serve("/f" + std::to_string(i), test::patternData(50000 + i, i));
  }
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        // Each thread starts at a different file and moves on, wrapping at the end: thread 7 asks
        // for files 7, 0, 1 and 2.
        int i = (t + round) % kFiles;
        auto bytes = fetchBytes(background(), site.url("/f" + std::to_string(i)), kMiB);
        if (bytes.ok() && *bytes == test::patternData(50000 + i, i)) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 threads with 4 rounds each; a single failed or mixed-up answer leaves the count below 32.
  EXPECT_EQ(good.load(), 32);
}

}  // namespace
}  // namespace tv
