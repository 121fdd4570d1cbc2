// The machine's physical memory, from which the game's share is chosen.
#pragma once

#include <cstdint>

namespace tv {

// Physical memory in MiB; 0 when it cannot be learned.
uint64_t totalRAMMB();

}  // namespace tv
