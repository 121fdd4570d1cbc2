/*
 * Makes a uniquely named folder when the object is built and deletes the whole tree when it goes
 * away. The folder's path is kept as UTF-8 text, so the methods turn it into a filesystem path and
 * back at each step. The file methods take relative names and resolve them through join().
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tv::test {
namespace fs = std::filesystem;
namespace {

// Going through char8_t makes the library read the bytes as UTF-8; a plain narrow string would be
// read in the system's code page on Windows.
fs::path fromUtf8(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The counter keeps names apart within one process, the random number between processes that run
// at once.
std::string uniqueName() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  std::ostringstream name;
  name << "tv-test-" << std::hex << random() << '-' << counter.fetch_add(1);
  return name.str();
}

}  // namespace

TempDir::TempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / uniqueName();
    // False means an error or a name already taken, so a folder that was there before is not
    // adopted.
    if (fs::create_directory(candidate, ec)) {
      path_ = toUtf8(candidate);
      return;
    }
  }
  std::fprintf(stderr, "TempDir: cannot create a folder under %s\n", toUtf8(base).c_str());
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error code, a failed removal is ignored instead of throwing from the destructor.
  fs::remove_all(fromUtf8(path_), ec);
}

std::string TempDir::join(std::string_view rel) const {
  return toUtf8((fromUtf8(path_) / fromUtf8(rel)).make_preferred());
}

void TempDir::write(std::string_view rel, std::string_view data) {
  fs::path file = fromUtf8(join(rel));
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffer, so the check below also sees a write that fails late.
  out.close();
  if (!out) {
    std::fprintf(stderr, "TempDir: cannot write %s\n", toUtf8(file).c_str());
    std::abort();
  }
}

void TempDir::resize(std::string_view rel, uint64_t size) {
  std::error_code ec;
  fs::resize_file(fromUtf8(join(rel)), size, ec);
  if (ec) {
    std::fprintf(stderr, "TempDir: cannot resize %s: %s\n", join(rel).c_str(),
                 ec.message().c_str());
    std::abort();
  }
}

std::string TempDir::read(std::string_view rel) const {
  std::ifstream in(fromUtf8(join(rel)), std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

bool TempDir::exists(std::string_view rel) const {
  std::error_code ec;
  return fs::exists(fromUtf8(join(rel)), ec);
}

}  // namespace tv::test
