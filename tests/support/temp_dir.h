// A fresh real folder under the system's temporary folder for one test,
// removed with everything in it at the end. Paths are UTF-8 on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The platform path of rel ("/"-separated) inside the folder.
  std::string join(std::string_view rel) const;
  // Writes the file, creating its parent folders; aborts the test program on failure.
  void write(std::string_view rel, std::string_view data);
  // Makes the file, which must exist, size bytes long: cut, or grown with
  // zeros that take no disk where the file system allows (a sparse file).
  void resize(std::string_view rel, uint64_t size);
  // The file's content; empty when it cannot be read.
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;

 private:
  std::string path_;
};

}  // namespace tv::test
