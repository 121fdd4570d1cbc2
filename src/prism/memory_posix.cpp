/*
 * Computes physical memory as pages times page size, shifted to MiB; a failed sysconf yields 0.
 */
#include <unistd.h>

#include "prism/memory.h"

namespace tv {

uint64_t totalRAMMB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return (static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20;
}

}  // namespace tv
