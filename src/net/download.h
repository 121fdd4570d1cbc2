// Downloads into place only when the digest matches: dest + ".part" first,
// then a rename over dest. dest is untouched on every failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/disk_space.h"
#include "base/error.h"

namespace tv {

// Called with the size of every chunk received and written (never 0).
using OnBytes = std::function<void(int64_t)>;

// The download stops with «Недостаточно места на диске» rather than leave
// less than reserve bytes free on dest's drive (see DiskRoom).
Status downloadVerified(const ContextPtr& ctx, const std::string& url, const std::string& dest,
                        std::string_view hashName, const OnBytes& onBytes, std::string_view want,
                        uint64_t reserve = kDiskReserve);

}  // namespace tv
