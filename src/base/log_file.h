// The log file across starts: each start appends its lines to what earlier
// starts wrote, and the file is cut at open so that it keeps only the newest
// starts, whole, within a size limit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tv {

// The log's name in the data folder.
inline constexpr const char* kLogFileName = "launcher.log";

// What a player attaches to a report: 1 MiB holds many starts.
inline constexpr size_t kLogKeep = size_t{1} << 20;

// The message that opens every start's lines in the log.
inline constexpr std::string_view kStartMessage = "Torvelund launcher ";

// The part of a log to keep before a new start is appended: the text itself
// when it is within limit; otherwise it begins at the earliest start line
// that leaves at most limit bytes, so older starts are dropped whole. When
// even the newest start is larger, its last limit bytes from a line start.
// A last line without its line end gets one.
std::string keptLog(std::string_view text, size_t limit = kLogKeep);

// Cuts the file at path as keptLog says (rewriting it atomically, so a
// failure leaves the old log), then opens it for appending, creating it when
// missing. Only the last limit + 1 bytes of a longer file are read. Null
// when it cannot be opened; the caller closes the file.
std::FILE* openLogFile(const std::string& path, size_t limit = kLogKeep);

// The last lines of text (fewer when it has fewer), each with its line end.
std::string lastLines(std::string_view text, size_t lines);
// The last lines of the log at path; empty when it cannot be read.
std::string logTail(const std::string& path, size_t lines);

}  // namespace tv
