// The look at the installed files that decides whether a synchronisation can
// answer "nothing changed" without reading any file.
#pragma once

#include <map>
#include <string>

#include "pack/state.h"

namespace tv {

// Every recorded file with a target is inside the game folder and still has
// its recorded size and time. Large tables are looked at from a few tasks at
// once: on Windows each look can cost tens of microseconds (and more under
// an antivirus), so a big pack's start is bound by them.
bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir);

}  // namespace tv
