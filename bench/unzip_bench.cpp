// Unpacking an archive shaped like the Prism build (25 MB, a few hundred
// files: compressed libraries and text) with unzipTo, against `unzip -q -o`
// of the same archive in the same round; every round is printed with its
// ratio (ours / unzip), then the medians.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "prism/unzip.h"
#include "rounds.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFiles = 320;

struct Archive {
  tv::test::TempDir dir;
  std::string path;
  int64_t bytes = 0;
};

// Files in a few folders: every fourth one random bytes (a library that does
// not compress further), the rest repetitive text; zipped by Info-ZIP.
const Archive& benchArchive() {
  static Archive* archive = [] {
    auto* a = new Archive;
    std::mt19937_64 random(42);
    for (int i = 0; i < kFiles; ++i) {
      const size_t size = 20000 + random() % 260000;
      std::string data(size, '\0');
      if (i % 4 == 0) {
        for (char& c : data) c = static_cast<char>(random());
      } else {
        for (size_t j = 0; j < size; ++j) {
          data[j] = "abcdefghij klmnopq\n"[(j * 7 + (j >> 9) + random() % 3) % 19];
        }
      }
      a->dir.write(
          "src/PrismLauncher/dir" + std::to_string(i % 12) + "/file" + std::to_string(i) + ".bin",
          data);
    }
    a->path = a->dir.join("prism.zip");
    const std::string command =
        "cd '" + a->dir.join("src") + "' && zip -q -r '" + a->path + "' PrismLauncher";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "zip failed\n");
      std::exit(1);
    }
    a->bytes = tv::statPath(a->path).value().size;
    return a;
  }();
  return *archive;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  const Archive& archive = benchArchive();
  const std::string ours = archive.dir.join("ours");
  const std::string tool =
      "unzip -q -o '" + archive.path + "' -d '" + archive.dir.join("tool") + "'";
  tv::bench::Rounds result;
  for (int round = 0; round < rounds; ++round) {
    const double o = tv::bench::timeIt([&] {
      tv::Status st = tv::unzipTo(archive.path, ours);
      if (!st) tv::bench::fail(st.error().message());
    });
    const double u = tv::bench::timeIt([&] {
      if (std::system(tool.c_str()) != 0) tv::bench::fail("unzip failed");
    });
    result.add(o, u);
  }
  result.print(tv::format("unpacking a %.1f MB archive of %d files over the previous round's files",
                          archive.bytes / 1e6, kFiles)
                   .c_str(),
               "unzip -q -o", "<= 1.2");
  std::printf("  archive bytes per second at the medians: ours %.0f MB/s, unzip %.0f MB/s\n",
              archive.bytes / 1e6 / tv::bench::median(result.ours),
              archive.bytes / 1e6 / tv::bench::median(result.floor));
  return 0;
}
