// Hands memory that the process has freed back to the system.
#pragma once

namespace tv {

// After a large structure has been let go (a decoded index of 100,000
// entries is tens of megabytes of small blocks): the allocator keeps freed
// blocks for reuse by the thread that freed them, while the next large
// structure may grow on other threads, so the freed pages would stay
// resident beside it. Costs a walk over the allocator's free lists.
void releaseFreedMemory();

}  // namespace tv
