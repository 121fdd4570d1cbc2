// Addresses and pack paths from the network: resolution never crashes, and
// a path that safeJoin accepts stays inside its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/safe_path.h"
#include "base/text.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string_view base = cut == std::string_view::npos ? input : input.substr(0, cut);
  std::string_view ref = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  (void)tv::resolveURL(base, ref);
  (void)tv::urlHostPath(base);

  const std::string root = "/game/minecraft";
  auto joined = tv::safeJoin(root, input);
  if (joined) {
    const std::string& path = *joined;
    if (path != root && !tv::startsWith(path, root + "/")) std::abort();
    if (path.find("/../") != std::string::npos || tv::endsWith(path, "/..")) std::abort();
  }
  return 0;
}
