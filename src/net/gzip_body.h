// A response body that the site sent gzip-compressed, read as the bytes it
// stands for. It inflates only as much as each read asks for, so a small
// compressed body that would expand without bound costs no more memory or
// work than the reader's own cap.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/http.h"

namespace tv {

// What a Content-Encoding value asks of the reader.
enum class BodyEncoding { Identity, Gzip, Unknown };
BodyEncoding bodyEncoding(std::string_view contentEncoding);

// The decoded body of inner; url names the request in errors. A body that
// ends before its compressed stream does, or that does not inflate, fails
// the read that meets it.
std::unique_ptr<HttpBody> gunzipBody(std::string url, std::unique_ptr<HttpBody> inner);

}  // namespace tv
