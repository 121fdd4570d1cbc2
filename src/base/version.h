// The launcher's own version ("1.0.0"): the start log line, the self-update
// comparison, the HTTP identity and the footer. Defined by the tv_version
// library, which a test build may replace with another version's source.
#pragma once

namespace tv {
extern const char launcherVersion[];
}
