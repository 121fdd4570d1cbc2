// Opening a folder or a web address the way the desktop opens it.
#pragma once

#include <string>

namespace tv {

// The shell's "open" action on target; failures are not reported.
void shellOpen(const std::string& target);

}  // namespace tv
