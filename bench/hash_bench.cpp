// Hashing throughput per format through Hasher (64 KiB updates, as a download
// feeds it), against `openssl speed -evp <format> -bytes 65536` on the same
// machine in the same run. See README.md.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "net/hash.h"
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

int main() {
  std::string chunk = tv::test::patternData(65536);
  std::printf("%-8s %12s %12s %8s\n", "format", "ours MB/s", "openssl MB/s", "ratio");
  for (const char* name : {"sha1", "sha256", "sha512"}) {
    double mine = ours(name, chunk);
    double theirs = openssl(name);
    std::printf("%-8s %12.0f %12.0f %8.2f\n", name, mine, theirs, theirs > 0 ? mine / theirs : 0);
  }
  return 0;
}
