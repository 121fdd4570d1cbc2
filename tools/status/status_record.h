// The site's status record, /api/status, as the launcher reads it, written
// into the folder the web server serves the site from.
#pragma once

#include <string>

#include "base/error.h"
#include "net/records.h"

namespace tv::status {

// The record's JSON text: online, players, max, motd, version.
std::string statusRecord(const ServerStatus& status);

// Writes the record to <site>/api/status through a temporary file renamed
// over it, so that the web server always serves a whole record. A file that
// already holds the same text is left alone: its validators stay, and a
// launcher asking again conditionally is told that nothing changed.
Status publishStatus(const std::string& siteFolder, const ServerStatus& status);

// The path publishStatus writes.
std::string statusPath(const std::string& siteFolder);

}  // namespace tv::status
