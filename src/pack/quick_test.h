// The look at the installed files that decides whether a synchronisation can
// answer "nothing changed" without reading any file.
#pragma once

#include <map>
#include <string>

#include "pack/state.h"

namespace tv {

// Every recorded file with a target is inside the game folder and still has
// its recorded size and time. A big pack's start is bound by these looks:
// large tables are looked at from a few tasks at once (two on Windows, where
// a look costs a few microseconds without opening the file).
bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir);

}  // namespace tv
