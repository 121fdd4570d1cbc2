// A first install over a player's line: the real-pack shape (make_pack.py:
// 3,000 entries, some 162 MB, 360 mods behind metafiles) served by nginx
// with the site's configuration and keep-alive, through line_sim (each
// direction delayed by half a round trip, one bandwidth shared by every
// connection, a round trip per new connection). Each round times the
// native client's first install (SyncPack into an empty folder) and curl
// fetching the same documents and files with 32 transfers at once, ours and
// curl taking turns at going first, and prints ours ÷ the line's limit
// (bytes ÷ bandwidth + 3 round trips) and ours ÷ curl-32. The site speaks
// TLS with HTTP/2, as a real one does (a throw-away CA of this run trusted
// by both clients); PLAIN_HTTP=1 serves plain http/1.1 instead.
// Usage: line_bench [rounds] [round trip in ms]   (default 3 rounds, at 50 ms / 100 Mbit/s and at
//        150 ms / 20 Mbit/s; with a round trip, only the line of that round trip)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/file.h"
#include "line_proxy.h"
#include "net/http_trust.h"
#include "pack/sync.h"
#include "rounds.h"
#include "support/nginx_site.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tv::bench::fail;
using tv::bench::median;
using tv::bench::timeIt;

using tv::bench::freePort;
using tv::bench::Line;
using tv::bench::LineSim;

// What curl is asked for: every document and file the install takes, in the order the client
// takes them; and the bytes of their bodies.
int64_t writeCurlList(const std::string& site, const std::string& origin,
                      const std::string& listPath, const std::string& outDir) {
  std::vector<std::string> paths = {"pack/pack.toml", "pack/index.toml"};
  std::vector<std::string> rest;
  int64_t bytes = 0;
  for (const auto& top : {"pack", "files"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(site) / top)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), site).generic_string();
      bytes += static_cast<int64_t>(e.file_size());
      if (rel == "pack/pack.toml" || rel == "pack/index.toml" || rel == "pack/pack.toml.sig")
        continue;
      (rel.ends_with(".pw.toml") ? paths : rest).push_back(rel);
    }
  }
  paths.insert(paths.end(), rest.begin(), rest.end());
  std::ofstream list(listPath);
  for (const auto& p : paths)
    list << "url = \"" << origin << "/" << p << "\"\noutput = \"" << outDir << "/" << p << "\"\n";
  return bytes;
}

// A CA made for this run and the site's certificate for 127.0.0.1, signed by
// it; the directives that have nginx answer TLS with HTTP/2 on tlsPort.
std::string makeTLS(const std::string& dir, int tlsPort) {
  fs::create_directories(dir);
  const std::string cmd =
      "cd '" + dir +
      "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key"
      " -out ca.pem -days 2 -subj '/CN=line bench CA' -addext basicConstraints=critical,CA:TRUE"
      " -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null"
      " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout site.key"
      " -out site.csr -subj /CN=127.0.0.1 2>/dev/null"
      " && printf 'subjectAltName=IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > site.ext"
      " && openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
      " -out site.pem -days 2 -extfile site.ext 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) fail("openssl could not make the certificates");
  return "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl http2; ssl_certificate " + dir +
         "/site.pem; ssl_certificate_key " + dir + "/site.key;";
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  const std::string makePack =
      (fs::path(__FILE__).parent_path() / "wine" / "make_pack.py").string();
  const std::string sim = tv::bench::lineSimProgram();

  tv::test::TempDir work;
  const std::string site = work.join("site");
  fs::create_directories(site);
  const bool plain = std::getenv("PLAIN_HTTP") != nullptr;
  const int tlsPort = freePort();
  const std::string tls = work.join("tls");
  tv::test::NginxSite nginx(tv::test::NginxSite::Options{
      .root = site, .serverDirectives = plain ? "" : makeTLS(tls, tlsPort)});
  if (!nginx.running()) fail("nginx: " + nginx.failure());
  if (!plain) {
    auto ca = tv::readFile(tls + "/ca.pem");
    if (!ca) fail("the run's CA: " + ca.error().message());
    tv::trustExtraCA(*ca);
  }
  const int upstream = plain ? nginx.port() : tlsPort;
  const int port = freePort();
  const std::string origin =
      std::string(plain ? "http" : "https") + "://127.0.0.1:" + std::to_string(port);
  if (std::system(
          ("python3 '" + makePack + "' '" + site + "' '" + origin + "' >/dev/null").c_str()) != 0)
    fail("make_pack.py failed");
  const std::string game = work.join("game"), curlOut = work.join("curl");
  const int64_t bytes = writeCurlList(site, origin, work.join("curl.list"), curlOut);
  std::printf(
      "pack: %.1f MB through line_sim; nginx with the site's configuration, keep-alive, %s\n",
      static_cast<double>(bytes) / 1e6, plain ? "plain http/1.1" : "TLS and HTTP/2");

  const double only = argc > 2 ? std::atof(argv[2]) : 0;
  for (const Line line : {Line{50, 100}, Line{150, 20}}) {
    if (only > 0 && line.rttMs != only) continue;
    const LineSim proxy(sim, upstream, port, line);
    const double limit = static_cast<double>(bytes) * 8 / (line.mbit * 1e6) + 3 * line.rttMs / 1000;
    std::printf("\n%.0f ms / %.0f Mbit/s: the line's limit %.2f s\n", line.rttMs, line.mbit, limit);
    std::printf("%-6s %8s %9s %9s %11s\n", "round", "ours s", "curl-32 s", "÷ limit", "÷ curl-32");
    std::vector<double> oursAll, curlAll;
    for (int r = 1; r <= rounds; ++r) {
      double ours = 0, curl = 0;
      auto runOurs = [&] {
        tv::bench::emptyFolder(game);
        ours = timeIt([&] {
          auto got =
              tv::SyncPack(tv::Context::background(), origin + "/pack/pack.toml", game, nullptr);
          if (!got.ok()) fail("install: " + got.error().message());
        });
      };
      auto runCurl = [&] {
        tv::bench::emptyFolder(curlOut);
        curl = timeIt([&] {
          const std::string cmd =
              "curl --silent --fail --parallel --parallel-max 32 --create-dirs -K '" +
              work.join("curl.list") + "'" + (plain ? "" : " --cacert '" + tls + "/ca.pem'") +
              " 2>/dev/null";
          if (std::system(cmd.c_str()) != 0) fail("curl failed");
        });
      };
      if (r % 2) {
        runOurs();
        runCurl();
      } else {
        runCurl();
        runOurs();
      }
      oursAll.push_back(ours);
      curlAll.push_back(curl);
      std::printf("%-6d %8.2f %9.2f %9.2f %11.2f\n", r, ours, curl, ours / limit, ours / curl);
      std::fflush(stdout);
    }
    const double o = median(oursAll), c = median(curlAll);
    std::printf("%-6s %8.2f %9.2f %9.2f %11.2f\n", "median", o, c, o / limit, o / c);
  }
  return 0;
}
