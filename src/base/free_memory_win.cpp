#include "base/free_memory.h"

namespace tv {

// The Windows heap gives large free ranges back by itself.
void releaseFreedMemory() {}

}  // namespace tv
