// The waits before trying again an operation on a file that another program
// holds open (the game, an antivirus scan): short at first, growing, about
// five seconds in all. Used by the platform file operations.
#pragma once

namespace tv {

// Sleeps before try number attempt + 1 (attempt counts from 0); false, at
// once, when the waits are used up and the caller should give up.
bool waitBeforeBusyRetry(int attempt);

}  // namespace tv
