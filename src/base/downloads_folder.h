// The folder where the player's browser saves downloads, as the system
// names it for the user.
#pragma once

#include <string>

namespace tv {

// The user's Downloads folder; empty when the system names none.
std::string downloadsFolder();

}  // namespace tv
