// The platform half of the shared HTTP client: one GET with redirects
// followed, whatever the final status. http.cpp builds the launcher's
// operations on it.
#pragma once

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "net/http.h"

namespace tv {

// Sends the GET and waits for the final response's headers. The body that
// comes back stays bound to ctx: ending ctx aborts its reads.
Result<HttpResponse> transportGet(const ContextPtr& ctx, const std::string& url,
                                  const std::string& userAgent);

// "запрос <url>: <reason>": the text of a transport failure. When ctx has
// ended, its own error (cancelled or deadline) with the address in front.
Error transportError(const ContextPtr& ctx, const std::string& url, const std::string& reason);

}  // namespace tv
