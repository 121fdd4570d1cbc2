/*
 * Asks glibc to return freed heap memory; elsewhere does nothing.
 */
#include <malloc.h>

#include "base/free_memory.h"

namespace tv {

void releaseFreedMemory() {
#ifdef __GLIBC__
  (void)malloc_trim(0);
#endif
}

}  // namespace tv
