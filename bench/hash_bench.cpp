// Hashing throughput per format through Hasher (64 KiB updates, as a download
// feeds it), against `openssl speed -evp <format> -bytes 65536` on the same
// machine in the same round. Each round's figure is printed as the time to
// hash 1 GB, with ours / openssl, then the medians. See README.md.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/hash.h"
#include "rounds.h"
#include "support/test_data.h"

namespace {

using Seconds = std::chrono::duration<double>;

// MB/s (10^6 bytes, as openssl prints it) of one format over about a second.
double ours(const char* name, const std::string& chunk) {
  auto hasher = tv::newHasher(name);
  if (!hasher) std::exit(1);
  auto started = std::chrono::steady_clock::now();
  size_t bytes = 0;
  double seconds = 0;
  do {
    for (int i = 0; i < 64; ++i) (*hasher)->update(chunk.data(), chunk.size());
    bytes += 64 * chunk.size();
    seconds = Seconds(std::chrono::steady_clock::now() - started).count();
  } while (seconds < 1.0);
  std::string digest = (*hasher)->hexDigest();  // kept, so the work is not dropped
  if (digest.empty()) std::exit(1);
  return bytes / seconds / 1e6;
}

// openssl prints "<format> ... <n>k" for 65536-byte blocks in 1000s of bytes per second.
double openssl(const char* name) {
  std::string command =
      std::string("openssl speed -evp ") + name + " -bytes 65536 -seconds 1 2>/dev/null | tail -1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return 0;
  char line[512] = {};
  if (!std::fgets(line, sizeof line, pipe.get())) return 0;
  std::istringstream in(line);
  std::string word, last;
  while (in >> word) last = word;
  return std::atof(last.c_str()) / 1000.0;  // "123456.78k" -> MB/s
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  std::string chunk = tv::test::patternData(65536);
  for (const char* name : {"sha1", "sha256", "sha512"}) {
    tv::bench::Rounds result;
    std::vector<double> oursRates, opensslRates;
    for (int round = 0; round < rounds; ++round) {
      const double mine = ours(name, chunk);
      const double theirs = openssl(name);
      if (theirs <= 0) tv::bench::fail(std::string("openssl speed -evp ") + name);
      oursRates.push_back(mine);
      opensslRates.push_back(theirs);
      result.add(1e3 / mine, 1e3 / theirs);  // seconds per 10^9 bytes, from MB/s
    }
    result.print((std::string(name) + ": time to hash 1 GB (10^9 bytes) in 64 KiB pieces").c_str(),
                 "openssl speed -evp", "about 1.0");
    std::printf("  MB/s at the medians: ours %.0f, openssl %.0f\n", tv::bench::median(oursRates),
                tv::bench::median(opensslRates));
  }
  return 0;
}
