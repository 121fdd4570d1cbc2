// One launcher at a time: a named mutex holds the name for the life of the
// process; a second copy raises the first one's window and ends.
#pragma once

namespace tv {

// True: go on. False: another copy runs and this one must end now. With
// afterUpdate a restarted launcher waits about 10 s for the copy that
// restarted it to end.
bool singleInstance(bool afterUpdate);

}  // namespace tv
