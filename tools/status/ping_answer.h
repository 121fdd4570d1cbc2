// The server list ping's JSON answer read as the launcher's status record:
// players online and the most, the version's name and the description as
// plain text (a description is a text or a chat component, and either may
// carry the game's § colour codes).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "net/records.h"

namespace tv::status {

// An online record; a missing member leaves its field empty or 0, a member
// of the wrong type fails the read.
Result<ServerStatus> readPingAnswer(std::string_view json);

}  // namespace tv::status
