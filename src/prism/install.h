// Installing the pinned portable Prism Launcher build from a verified archive.
#pragma once

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/progress.h"

namespace tv {

inline constexpr const char* kPrismVersion = "12.0.0";

// A complete installation of the pinned version is in Paths.Prism.
bool prismInstalled(const Paths& paths);

// Installs Prism from src unless it is installed; the archive must have the
// built-in digest.
Status EnsurePrism(const ContextPtr& ctx, const std::string& src, const ProgressFn& progress,
                   const Paths& paths);
// The same with the expected digest given (tests use stand-in archives).
Status ensurePrismWithDigest(const ContextPtr& ctx, const std::string& src,
                             const std::string& sha256, const ProgressFn& progress,
                             const Paths& paths);

// Unpacks a ZIP archive into dest, dropping a single common top folder.
Status unzipTo(const std::string& archive, const std::string& dest);

}  // namespace tv
