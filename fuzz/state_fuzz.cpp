// The state file as a crash or another program may leave it: reading never
// fails, and once written, a state reads back and writes to the same text.
// (The first write may still reorder keys that held invalid UTF-8, which the
// writer replaces after sorting.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pack/state.h"
#include "pack/state_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string first = tv::encodeState(tv::readStateJSON(text));
  const std::string written = tv::encodeState(tv::readStateJSON(first));
  if (tv::encodeState(tv::readStateJSON(written)) != written) std::abort();
  return 0;
}
