// A port on loopback that nothing listens on now, for a server a test or a
// benchmark starts itself (nginx, a second listener of a site). Native only.
#pragma once

namespace tv::test {

// 0 when the system gives no socket.
int freeLoopbackPort();

}  // namespace tv::test
